// The voice-profile backup view: its checks before anything is sent, the
// confirmation, what it sends, its states, and a code made on one profile
// restored on another through the real native commands.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/base/storage.h"
#include "ui/core/widgets/view_style.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/backup/backup_view.h"
#include "ui/features/settings_screens/settings_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace orvik;
using namespace orvik::ui;

namespace {

// Fixed user-facing texts; the view shows these in place of any native error message.
const QString kTooShort = QStringLiteral("Passphrase must be at least 8 characters.");
const QString kExportFailed = QStringLiteral("Couldn't create the backup code. Try again.");
const QString kImportFailed =
    QStringLiteral("Couldn't restore the voice profile. Check the backup code and passphrase, then try again.");
const QString kRestored = QStringLiteral("Restored — restart Orvik to finish.");
const QString kQuestion = QStringLiteral("This replaces your voice profile on this device. Continue?");

// The view on a main controller over the given bridge, in a window of the
// room's width, with the confirmation answered by the test.
struct Profile {
    // Each Profile has its own storages, so two profiles in one test share no settings.
    MemoryStorage local, session;
    std::unique_ptr<MainController> controller;
    std::unique_ptr<QWidget> window;
    BackupView *view = nullptr;
    // Each question passed to the test's confirmation, in order; stays empty when the system
    // dialog is used.
    QStringList questions;
    // The test's answer to every confirmation; false declines.
    bool confirm = true;

    // `answered`: the test answers the confirmation, else the system's
    // dialog asks.
    Profile(bridge::Bridge *bridge, const QString &language = QStringLiteral("en"), bool answered = true)
    {
        // The language is saved into local before the controller is built, so its texts are in
        // that language.
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = language;
        saveSettings(local, settings);
        controller = std::make_unique<MainController>(bridge, local, session);
        window = std::make_unique<QWidget>();
        // The window takes its direction from the controller's texts, so Hebrew lays out right to
        // left.
        window->setLayoutDirection(controller->texts().layoutDirection());
        window->setStyleSheet(viewStyleSheet());
        window->resize(380, 200);
        // The window is the view's parent, so the view goes when window is deleted.
        view = new BackupView(*controller, window.get());
        if (answered) {
            // Records the question and returns confirm; the parent and the other text are ignored.
            view->setConfirmation([this](QWidget *, const QString &, const QString &question) {
                questions << question;
                return confirm;
            });
        }
        auto *column = new QVBoxLayout(window.get());
        column->addWidget(view);
        column->addStretch();
        window->show();
    }

    // On a missing child the test failure names it, but null is still returned to the caller.
    template <typename T> T *part(const char *name) const
    {
        auto *found = view->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QLineEdit *exportPassphrase() const { return part<QLineEdit>("backupPassphrase"); }
    QPushButton *create() const { return part<QPushButton>("backupCreate"); }
    QLabel *exportError() const { return part<QLabel>("backupExportError"); }
    QPlainTextEdit *code() const { return part<QPlainTextEdit>("backupCode"); }
    QPlainTextEdit *pasted() const { return part<QPlainTextEdit>("backupPastedCode"); }
    QLineEdit *importPassphrase() const { return part<QLineEdit>("backupRestorePassphrase"); }
    QPushButton *restore() const { return part<QPushButton>("backupRestore"); }
    QLabel *importError() const { return part<QLabel>("backupImportError"); }
    QLabel *importStatus() const { return part<QLabel>("backupImportStatus"); }

    // A label's text only when it would be visible in its window, otherwise empty, so a hidden
    // error compares equal to an empty string.
    static QString shown(const QLabel *label)
    {
        return label->isVisibleTo(label->window()) ? label->text() : QString();
    }
    // The same rule for the code box: empty unless it is visible in the window.
    QString codeShown() const { return code()->isVisibleTo(window.get()) ? code()->toPlainText() : QString(); }

    // Types a passphrase and presses Create, then waits for the view to be
    // idle again.
    void createCode(const QString &passphrase)
    {
        exportPassphrase()->setText(passphrase);
        QTest::mouseClick(create(), Qt::LeftButton);
        // Spins the event loop until the view reports Idle; the assertion fails if that never
        // happens.
        ASSERT_TRUE(test::spin_until([&] { return view->busy() == BackupView::Busy::Idle; }));
    }
    // Fills the pasted code and the restore passphrase, presses Restore, then waits for Idle the
    // same way.
    void restoreFrom(const QString &code, const QString &passphrase)
    {
        pasted()->setPlainText(code);
        importPassphrase()->setText(passphrase);
        QTest::mouseClick(restore(), Qt::LeftButton);
        ASSERT_TRUE(test::spin_until([&] { return view->busy() == BackupView::Busy::Idle; }));
    }
};

// A native layer whose data directory is a folder of its own: one device's
// profile.
struct Device {
    QTemporaryDir home;
    // The value found at construction, put back by the destructor.
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    std::unique_ptr<native::NativeLayer> layer;

    Device()
    {
        // The environment points at this device's folder before the native layer is created.
        use();
        layer = std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
    }
    // Devices are destroyed in reverse order, so each puts back the value it found and the last
    // one destroyed leaves the original.
    ~Device() { qputenv("XDG_DATA_HOME", saved); }
    // The data directory is read at each command: the device in use is the
    // one the commands reach.
    void use() const { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); }
    // The profile file under the data directory; memory() and setMemory() read and write it
    // directly, bypassing the view.
    QString memoryPath() const { return home.path() + QStringLiteral("/com.orvik.desktop/speaker_memory.json"); }
    QByteArray memory() const
    {
        QFile file(memoryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    void setMemory(const QByteArray &content) const
    {
        // Creates the subfolder first, since the temporary home starts empty.
        QDir().mkpath(QFileInfo(memoryPath()).absolutePath());
        QFile file(memoryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
};

// ---- with the real native commands -----------------------------------------

TEST(BackupView, ACodeMadeOnOneProfileRestoresItOnAnother)
{
    // Written to the first device and expected byte for byte on the second after the restore.
    const QByteArray voice = R"({"enabled":true,"entries":[{"id":"a","label":"Dana"}]})";
    Device first;
    first.setMemory(voice);
    Profile making(&first.layer->bridge());
    // Creating with a valid passphrase must leave no export error and show a code.
    making.createCode(QStringLiteral("correct!"));  // exactly eight characters
    EXPECT_EQ(Profile::shown(making.exportError()), QString());
    const QString code = making.codeShown();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(making.code()->isReadOnly());
    EXPECT_EQ(making.code()->accessibleName(), QStringLiteral("Voice profile backup code"));

    // Building the second device points XDG_DATA_HOME at its folder, so from here native commands
    // reach the second profile; the first has already exported.
    Device second;
    second.setMemory(R"({"enabled":false,"entries":[]})");
    Profile restoring(&second.layer->bridge());
    // A wrong passphrase is refused with the fixed text, the profile and the
    // fields as they were.
    restoring.restoreFrom(code, QStringLiteral("incorrect"));
    EXPECT_EQ(Profile::shown(restoring.importError()), kImportFailed);
    EXPECT_EQ(restoring.pasted()->toPlainText(), code);
    EXPECT_EQ(second.memory(), R"({"enabled":false,"entries":[]})");

    // Pasted with the blanks and line breaks a mail or a note adds.
    restoring.restoreFrom(QStringLiteral("  \n") + code + QStringLiteral("\n\t "), QStringLiteral("correct!"));
    EXPECT_EQ(Profile::shown(restoring.importError()), QString());
    EXPECT_EQ(Profile::shown(restoring.importStatus()), kRestored);
    // Both restores asked first, the wrong passphrase too: that passphrase is refused only after
    // the confirmation is answered.
    EXPECT_EQ(restoring.questions, QStringList({kQuestion, kQuestion}));
    // On success both restore fields are cleared and the second device's file holds the first
    // device's profile.
    EXPECT_EQ(restoring.pasted()->toPlainText(), QString());
    EXPECT_EQ(restoring.importPassphrase()->text(), QString());
    EXPECT_EQ(second.memory(), voice);
}

// Four emoji make eight UTF-16 units, so the view's length check passes, but the native side
// refuses them; the view still shows only its fixed texts.
TEST(BackupView, FourCharactersOutsideTheBasicPlanePassTheViewButTheNativeRefusalShowsTheFixedText)
{
    // Eight UTF-16 code units, four code points.
    const QString faces = QStringLiteral("\U0001F600\U0001F601\U0001F602\U0001F603");
    ASSERT_EQ(faces.size(), 8);
    Device device;
    Profile profile(&device.layer->bridge());
    // A code is first made with a valid passphrase so there is one to restore.
    profile.createCode(QStringLiteral("a good passphrase"));
    const QString code = profile.codeShown();
    ASSERT_FALSE(code.isEmpty());

    profile.createCode(faces);
    EXPECT_EQ(Profile::shown(profile.exportError()), kExportFailed);
    // The failed create also leaves no code shown, though one was made before.
    EXPECT_EQ(profile.codeShown(), QString());

    profile.restoreFrom(code, faces);
    EXPECT_EQ(profile.questions, QStringList{kQuestion}) << "the view let it through to the confirmation";
    EXPECT_EQ(Profile::shown(profile.importError()), kImportFailed);
    EXPECT_EQ(Profile::shown(profile.importStatus()), QString());
}

// ---- against a scripted native layer ---------------------------------------

TEST(BackupView, SevenCharactersAreRefusedBeforeAnythingIsSent)
{
    // Each case pairs a press with the error label it should fill.
    const struct {
        const char *operation;
        std::function<void(Profile &)> press;
        QLabel *(Profile::*error)() const;
    } cases[] = {
        {"create", [](Profile &p) { p.createCode(QStringLiteral("1234567")); }, &Profile::exportError},
        {"restore", [](Profile &p) { p.restoreFrom(QStringLiteral("AAAA"), QStringLiteral("1234567")); },
         &Profile::importError},
    };
    // A fresh bridge and profile per case, so one case's calls cannot satisfy the other's checks.
    for (const auto &c : cases) {
        test::FakeBridge bridge;
        Profile profile(&bridge);
        c.press(profile);
        // Seven characters is one below the minimum of 8: the too-short text shows, neither
        // command is sent and nothing is asked.
        EXPECT_EQ(Profile::shown((profile.*c.error)()), kTooShort) << c.operation;
        EXPECT_FALSE(bridge.commandNames().contains(QStringLiteral("speaker_memory_export"))) << c.operation;
        EXPECT_FALSE(bridge.commandNames().contains(QStringLiteral("speaker_memory_import"))) << c.operation;
        EXPECT_TRUE(profile.questions.isEmpty()) << c.operation;
    }
}

TEST(BackupView, RestoreSendsTheCodeTrimmedAndThePassphraseAsTyped)
{
    test::FakeBridge bridge;
    Profile profile(&bridge);
    // The code has blanks and line breaks at both ends and a space inside; only the ends are
    // trimmed, and the passphrase keeps its spaces.
    profile.restoreFrom(QStringLiteral(" \r\n QUJD REVG== \n\n"), QStringLiteral(" spaced out "));
    const QList<QJsonObject> sent = bridge.argsOf(QStringLiteral("speaker_memory_import"));
    ASSERT_EQ(sent.size(), 1);
    // The import command takes the code under blobBase64 and the passphrase under passphrase.
    EXPECT_EQ(sent[0], (QJsonObject{{"blobBase64", "QUJD REVG=="}, {"passphrase", " spaced out "}}));
}

TEST(BackupView, ABlankCodeIsAskedForAndNothingIsSent)
{
    test::FakeBridge bridge;
    Profile profile(&bridge);
    // A code of blanks alone trims to empty and is refused before the confirmation, even with a
    // long enough passphrase.
    profile.restoreFrom(QStringLiteral(" \n\t "), QStringLiteral("long enough"));
    EXPECT_EQ(Profile::shown(profile.importError()), QStringLiteral("Paste your backup code first."));
    EXPECT_FALSE(bridge.commandNames().contains(QStringLiteral("speaker_memory_import")));
    EXPECT_TRUE(profile.questions.isEmpty());
}

TEST(BackupView, DecliningTheConfirmationSendsNothingAndKeepsTheFields)
{
    test::FakeBridge bridge;
    Profile profile(&bridge);
    // The callback now declines every confirmation.
    profile.confirm = false;
    profile.restoreFrom(QStringLiteral("QUJDREVG"), QStringLiteral("long enough"));
    EXPECT_EQ(profile.questions, QStringList{kQuestion});
    EXPECT_FALSE(bridge.commandNames().contains(QStringLiteral("speaker_memory_import")));
    EXPECT_EQ(profile.pasted()->toPlainText(), QStringLiteral("QUJDREVG"));
    EXPECT_EQ(profile.importPassphrase()->text(), QStringLiteral("long enough"));
    EXPECT_EQ(Profile::shown(profile.importError()), QString());
    EXPECT_EQ(Profile::shown(profile.importStatus()), QString());
}

TEST(BackupView, TheSystemDialogAsksInTheInterfaceLanguageAndCancelsByDefault)
{
    const struct {
        const char *language;
        QString question, restore, cancel;
        bool pressRestore;
    } cases[] = {
        {"en", kQuestion, QStringLiteral("Restore"), QStringLiteral("Cancel"), true},
        {"he", QStringLiteral("הפעולה תחליף את פרופיל הקול במכשיר הזה. להמשיך?"), QStringLiteral("שחזור"),
         QStringLiteral("ביטול"), false},
    };
    for (const auto &c : cases) {
        test::FakeBridge bridge;
        // The test does not answer the confirmation, so the view's own QMessageBox comes up and is
        // driven from a timer.
        Profile profile(&bridge, QString::fromLatin1(c.language), /*answered=*/false);
        QString asked;
        QStringList buttons;
        // A zero-delay timer runs while the box is open: it reads the text and buttons, checks
        // that Cancel is the default, then presses Restore in English or Cancel in Hebrew.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box) << c.language;
            asked = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            EXPECT_EQ(box->defaultButton()->text(), c.cancel) << c.language;
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == (c.pressRestore ? c.restore : c.cancel))
                    button->click();
            }
        });
        profile.restoreFrom(QStringLiteral("QUJD"), QStringLiteral("long enough"));
        EXPECT_EQ(asked, c.question) << c.language;
        // Buttons are compared as a set, so their order does not matter.
        EXPECT_EQ(QSet<QString>(buttons.begin(), buttons.end()), (QSet<QString>{c.restore, c.cancel})) << c.language;
        // Only pressing Restore sends the import; Cancel sends nothing.
        EXPECT_EQ(bridge.argsOf(QStringLiteral("speaker_memory_import")).size(), c.pressRestore ? 1 : 0) << c.language;
    }
}

TEST(BackupView, NativeErrorsAreNeverShownAsTheyCame)
{
    test::FakeBridge bridge;
    // Each command fails with a native message, which the view must replace with its own fixed
    // text.
    bridge.fail(QStringLiteral("speaker_memory_export"), QStringLiteral("not enough memory for Argon2id"));
    bridge.fail(QStringLiteral("speaker_memory_import"), QStringLiteral("Backup blob is truncated."));
    Profile profile(&bridge);
    profile.createCode(QStringLiteral("long enough"));
    EXPECT_EQ(Profile::shown(profile.exportError()), kExportFailed);
    profile.restoreFrom(QStringLiteral("QUJD"), QStringLiteral("long enough"));
    EXPECT_EQ(Profile::shown(profile.importError()), kImportFailed);
    // A reply without a code is no code either.
    bridge.answer(QStringLiteral("speaker_memory_export"), QJsonObject{{"byteLength", 0}});
    profile.createCode(QStringLiteral("long enough"));
    EXPECT_EQ(Profile::shown(profile.exportError()), kExportFailed);
    EXPECT_EQ(profile.codeShown(), QString());
}

// Each case starts one operation and checks the controls while the fake has not answered yet.
TEST(BackupView, WhileAnOperationRunsOnlyTheOtherSidesFieldsStayOpenAndNoButtonWorks)
{
    test::FakeBridge bridge;
    // The export reply holds a code so the create case ends in Idle.
    bridge.answer(QStringLiteral("speaker_memory_export"), QJsonObject{{"bytesBase64", "QUJD"}});
    Profile profile(&bridge);
    const struct {
        const char *operation;
        std::function<void()> press;
        QString creating, restoring;
        bool exportFieldOpen, restoreFieldsOpen;
    } cases[] = {
        {"create",
         [&] {
             profile.exportPassphrase()->setText(QStringLiteral("long enough"));
             QTest::mouseClick(profile.create(), Qt::LeftButton);
         },
         QStringLiteral("Creating…"), QStringLiteral("Restore"), false, true},
        {"restore",
         [&] {
             profile.pasted()->setPlainText(QStringLiteral("QUJD"));
             profile.importPassphrase()->setText(QStringLiteral("long enough"));
             QTest::mouseClick(profile.restore(), Qt::LeftButton);
         },
         QStringLiteral("Create backup code"), QStringLiteral("Decrypting…"), true, false},
    };
    for (const auto &c : cases) {
        // Calls made before the press, so the count afterwards shows exactly what was sent.
        const qsizetype before = bridge.calls().size();
        c.press();
        // The fake answers on the next turn of the loop: the view is busy now.
        EXPECT_NE(profile.view->busy(), BackupView::Busy::Idle) << c.operation;
        // Only the running side's button changes its text, to "Creating…" or "Decrypting…"; the
        // other keeps its label.
        EXPECT_EQ(profile.create()->text(), c.creating) << c.operation;
        EXPECT_EQ(profile.restore()->text(), c.restoring) << c.operation;
        EXPECT_EQ(profile.create()->accessibleName(), c.creating) << c.operation;
        EXPECT_FALSE(profile.create()->isEnabled()) << c.operation;
        EXPECT_FALSE(profile.restore()->isEnabled()) << c.operation;
        // Both buttons are disabled; the running side's fields are disabled and the other side's
        // stay enabled.
        EXPECT_EQ(profile.exportPassphrase()->isEnabled(), c.exportFieldOpen) << c.operation;
        EXPECT_EQ(profile.pasted()->isEnabled(), c.restoreFieldsOpen) << c.operation;
        EXPECT_EQ(profile.importPassphrase()->isEnabled(), c.restoreFieldsOpen) << c.operation;
        // Enter in a field starts nothing more.
        profile.view->createCode();
        profile.view->restore();
        // Calling createCode and restore while busy adds no call beyond the one the press sent.
        EXPECT_EQ(bridge.calls().size(), before + 1) << c.operation;
        ASSERT_TRUE(test::spin_until([&] { return profile.view->busy() == BackupView::Busy::Idle; }));
        // Once the answer arrives, both buttons and both passphrase fields are enabled again.
        EXPECT_TRUE(profile.create()->isEnabled() && profile.restore()->isEnabled()) << c.operation;
        EXPECT_TRUE(profile.exportPassphrase()->isEnabled() && profile.importPassphrase()->isEnabled());
    }
}

// The view is deleted while its export is pending; the test passes if the later answer is handled
// without a crash.
TEST(BackupView, AnAnswerAfterTheViewIsGoneIsDropped)
{
    test::FakeBridge bridge;
    bridge.answer(QStringLiteral("speaker_memory_export"), QJsonObject{{"bytesBase64", "QUJD"}});
    auto profile = std::make_unique<Profile>(&bridge);
    profile->exportPassphrase()->setText(QStringLiteral("long enough"));
    QTest::mouseClick(profile->create(), Qt::LeftButton);
    ASSERT_EQ(bridge.argsOf(QStringLiteral("speaker_memory_export")).size(), 1);
    // Resetting the profile deletes the window and, with it, the view.
    profile.reset();
    // The answer is delivered on this turn of the loop, to nobody.
    QCoreApplication::processEvents();
    // A second turn of the loop handles anything queued by the first.
    QCoreApplication::processEvents();
}

TEST(BackupView, PassphrasesAreHiddenAndEveryControlIsNamed)
{
    test::FakeBridge bridge;
    Profile profile(&bridge);
    // Both passphrase fields mask what is typed and share the same placeholder.
    for (QLineEdit *field : {profile.exportPassphrase(), profile.importPassphrase()}) {
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->placeholderText(), QStringLiteral("At least 8 characters"));
    }
    EXPECT_EQ(profile.pasted()->placeholderText(), QStringLiteral("Paste your backup code"));
    // Each line edit, plain text edit and push button under the view must have an accessible name;
    // a failure names the control by its object name.
    for (QWidget *control : profile.view->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
            qobject_cast<QPushButton *>(control))
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
}

TEST(BackupView, TheCopyButtonCopiesTheCode)
{
    test::FakeBridge bridge;
    bridge.answer(QStringLiteral("speaker_memory_export"), QJsonObject{{"bytesBase64", "QUJDREVG"}});
    Profile profile(&bridge);
    QStringList copied;
    // Replaces the clipboard writer with one that records each text and reports success.
    profile.controller->setClipboardWriter([&copied](const QString &text) {
        copied << text;
        return true;
    });
    profile.createCode(QStringLiteral("long enough"));
    auto *copy = profile.part<QPushButton>("backupCopy");
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy backup code"));
    QTest::mouseClick(copy, Qt::LeftButton);
    // The copied text is the bytesBase64 value of the export reply, unchanged.
    EXPECT_EQ(copied, QStringList{QStringLiteral("QUJDREVG")});
}

// ---- in the room, for people to look at ------------------------------------

TEST(BackupViewScreenshots, EachStateInEnglishAndHebrew)
{
    // Saves one screenshot per state of the view in each language.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const char *language : {"en", "he"}) {
        test::FakeBridge bridge;
        // 120 bytes encode to 160 Base64 characters, so the code box holds a long code.
        bridge.answer(QStringLiteral("speaker_memory_export"),
                      QJsonObject{{"bytesBase64", QString::fromLatin1(QByteArray(120, 'k').toBase64())}});
        Profile profile(&bridge, QString::fromLatin1(language));
        // Handles pending layout, sizes the window to 380 pixels wide at its preferred height,
        // checks that its minimum width fits, and saves backup-<state>-<language>.png.
        const auto save = [&](const char *state) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            profile.window->adjustSize();
            profile.window->resize(380, profile.window->sizeHint().height());
            EXPECT_LE(profile.window->minimumSizeHint().width(), 380) << state;
            const QString name =
                QStringLiteral("backup-%1-%2.png").arg(QString::fromLatin1(state), QString::fromLatin1(language));
            EXPECT_TRUE(profile.window->grab().save(dir.filePath(name)));
        };
        save("empty");
        profile.createCode(QStringLiteral("long enough"));
        save("code");
        // "short" is under 8 characters and the blank restore code is refused, so both sides show
        // an error.
        profile.createCode(QStringLiteral("short"));
        profile.restoreFrom(QString(), QStringLiteral("long enough"));
        save("error");
        // A valid create and restore follow, so the last shot shows a code and the restored
        // status.
        profile.createCode(QStringLiteral("long enough"));
        profile.restoreFrom(QStringLiteral("QUJD"), QStringLiteral("long enough"));
        save("restored");
    }
}

}  // namespace
