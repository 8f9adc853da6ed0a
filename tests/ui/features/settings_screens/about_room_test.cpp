// The About room: the version once known, the pages it opens in the browser,
// and the keyboard-shortcuts dialog with its three ways out.

#include "settings_fixture.h"
#include "ui/core/base/build_config.h"
#include "ui/features/settings_screens/shortcuts_dialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace orvik::ui;

namespace {

// Takes the place of the browser for the pages the room opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object as the QDesktopServices handler for both http and https, so any
    // openUrl call for those schemes calls the open slot instead of launching a browser, for as
    // long as the catcher lives.
    UrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters both schemes on destruction so later code falls back to the system handler; the
    // catcher must outlive every click whose URL it should record.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // URLs in the order they arrived; duplicates are kept, so two clicks on one link give two
    // entries.
    QList<QUrl> opened;

public Q_SLOTS:
    // Must stay a slot: setUrlHandler looks it up by the string "open", so renaming it means
    // nothing gets caught.
    void open(const QUrl &url) { opened << url; }
};

// Flattens the groups into one line per group title, followed by one "description: key | key" line
// per shortcut, e.g. keys Ctrl and H described as "Open History" become "Open History: Ctrl | H";
// order follows the groups and their shortcuts.
QStringList describe(const QList<ShortcutGroup> &groups)
{
    QStringList out;
    for (const ShortcutGroup &group : groups) {
        out << group.title;
        for (const Shortcut &s : group.shortcuts)
            out << s.description + QStringLiteral(": ") + s.keys.join(QStringLiteral(" | "));
    }
    return out;
}

}  // namespace

TEST(KeyboardShortcuts, ListTheDictationHotkeyAndTheWindowKeys)
{
    const i18n::Translator en(QStringLiteral("en"), HostPlatform::Linux);
    const QStringList expected{
        "Dictation",
        "Start or stop dictation: Ctrl+Alt+K",
        "App navigation",
        "Open Settings: Ctrl | ,",
        "Open Settings: Ctrl | D",
        "Open History: Ctrl | H",
        "Open History search: Ctrl | K",
        "Open Compose: Ctrl | Shift | C",
        "Back: Escape",
    };
    // The hotkey passed in comes back as a single key string, while each navigation shortcut lists
    // its separate keys.
    EXPECT_EQ(describe(keyboardShortcuts("Ctrl+Alt+K", en)), expected);
    const i18n::Translator he(QStringLiteral("he"), HostPlatform::Linux);
    // Only checks that the Hebrew translator changes the first group title; an empty hotkey is
    // passed here.
    EXPECT_NE(keyboardShortcuts("", he).first().title, "Dictation");
}

struct AboutRoomTest : orvik::test::SettingsFixture {};

TEST_F(AboutRoomTest, ShowsTheVersionOnceKnownAndOpensThePages)
{
    start();
    QWidget *room = openRoom("about");
    auto *version = room->findChild<QLabel *>("appVersion");
    ASSERT_NE(version, nullptr);
    // Visibility only means something once the window is shown, hence show before the check.
    screen->show();
    // The branch depends on whether the controller knows a version in this build; an unknown
    // version must hide the label rather than show a bare prefix.
    if (controller->appVersion().isEmpty())
        EXPECT_FALSE(version->isVisible());
    else
        EXPECT_EQ(version->text(), "Orvik v" + controller->appVersion());
    ASSERT_NE(room->findChild<QWidget *>("updateSlot"), nullptr);

    // Created after the room is built and before the clicks, so both page opens land in opened.
    UrlCatcher browser;
    find<QPushButton>(room, "Changelog")->click();
    find<QPushButton>(room, "Privacy policy")->click();
    // Order matters: the changelog first, then the privacy policy, matching the click order.
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl(changelogUrl()), QUrl(privacyPolicyUrl())}));
    EXPECT_TRUE(browser.opened.first().isValid());
}

TEST_F(AboutRoomTest, TheShortcutsDialogClosesByButtonEscapeAndBackdrop)
{
    // A hotkey is set so the dialog's first key chip can be checked against it at the end.
    start([](DesktopSettings &s) { s.hotkey = "Ctrl+Alt+K"; });
    QWidget *room = openRoom("about");
    screen->show();
    // Waiting for exposure makes the geometry check and the mouse clicks below act on a real
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));

    // Each call clicks the room's button and finds the dialog under the screen; EXPECT is used
    // because ASSERT can't be used in a lambda returning a pointer, and the caller asserts on
    // null.
    const auto open = [&]() -> ShortcutsDialog * {
        find<QPushButton>(room, "Keyboard shortcuts")->click();
        auto *dialog = screen->findChild<ShortcutsDialog *>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(dialog->isVisible());
            // The dialog widget itself is the full-window backdrop, which is why a click at (2, 2)
            // lands on the backdrop and not the panel.
            EXPECT_EQ(dialog->geometry(), screen->rect()) << "the backdrop covers the window";
            EXPECT_EQ(dialog->accessibleName(), "Keyboard shortcuts");
        }
        return dialog;
    };
    // One entry per way out; the loop reopens the dialog for each, so every way gets a fresh
    // instance.
    const struct {
        const char *way;
        std::function<void(ShortcutsDialog *)> close;
    } ways[] = {
        {"close button", [](ShortcutsDialog *d) { find<QPushButton>(d, "Close")->click(); }},
        {"Escape", [](ShortcutsDialog *d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"backdrop", [](ShortcutsDialog *d) { QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, 2)); }},
    };
    for (const auto &w : ways) {
        ShortcutsDialog *dialog = open();
        ASSERT_NE(dialog, nullptr) << w.way;
        QSignalSpy closed(dialog, &ShortcutsDialog::closed);
        QPointer<ShortcutsDialog> alive(dialog);
        // A click on the panel itself keeps it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->panel()->geometry().center());
        EXPECT_TRUE(closed.isEmpty()) << w.way;
        w.close(dialog);
        EXPECT_EQ(closed.size(), 1) << w.way;
        EXPECT_FALSE(dialog->isVisible()) << w.way;
        // Flushes deleteLater so the QPointer can see the dialog destroyed; without it alive would
        // still hold it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << w.way << ": the dialog goes once closed";
        EXPECT_EQ(screen->currentRoom(), "about") << w.way << ": the room stays open under the dialog";
    }

    // Opened once more after the loop, which also shows that reopening works after three closes.
    ShortcutsDialog *dialog = open();
    QStringList chips;
    for (QLabel *chip : dialog->findChildren<QLabel *>("keyChip"))
        chips << chip->text();
    // The first chip comes from the Dictation group, so it is the configured hotkey as one chip.
    EXPECT_TRUE(chips.startsWith("Ctrl+Alt+K")) << chips.join(' ').toStdString();
    // Five, matching the five navigation shortcuts with Ctrl in the first test: Settings twice,
    // History, History search and Compose.
    EXPECT_EQ(chips.count("Ctrl"), 5);
    EXPECT_TRUE(chips.contains("Escape"));
}

#include "about_room_test.moc"
