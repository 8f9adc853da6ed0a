// Compose in the main window against a real local backend on loopback: the
// microphone is a recording played as if spoken, each recording is uploaded
// to the service (through a scripted native layer that forwards it, as the
// real one does) and recognised by a recogniser of the test's choosing, and
// the message is composed by the service's rewrite. Also the ways in: Ctrl+
// Shift+C from anywhere in the window and "Open Compose" in the Connected &
// advanced room.

#include "backend_fixture.h"
#include "compose_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/pcm_conversion.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_window.h"
#include "ui/features/compose/compose_dialog.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/settings_screens/settings_screen.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::test::FakeBridge;
using orvik::test::spin_until;

namespace {

// Hears each recording as the next line of a script.
class ScriptedSpeaker final : public orvik::backend::Recognizer {
public:
    explicit ScriptedSpeaker(std::deque<std::string> lines) : lines_(std::move(lines)) {}
    std::string provider() const override { return "scripted"; }
    std::string language() const override { return "en"; }
    std::expected<std::string, std::string> recognize(std::span<const std::int16_t>) override
    {
        std::lock_guard lock(mutex_);
        if (lines_.empty())
            return std::string();
        std::string next = lines_.front();
        lines_.pop_front();
        return next;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
};

class ComposeWindowTest : public ::testing::Test {
protected:
    ComposeWindowTest()
    {
        // Six tenths of a second of speech-like tone, then a short pause, then
        // the recording ends as a microphone taken away would.
        std::vector<float> samples = orvik::test::tone(9600, -12, 16000);
        samples.resize(16000, 0.0f);
        QFile wav(dir.filePath(QStringLiteral("speech.wav")));
        wav.open(QIODevice::WriteOnly);
        wav.write(*encodeWav(floatTo16Bit(samples), 16000));
        wav.close();
        qputenv("ORVIK_MICROPHONE_FILE", wav.fileName().toLocal8Bit());
        qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));
        token = backend.sign_in("ana@example.com");
        bridge.answer(QStringLiteral("orvik_secure_session_load"), QString::fromStdString(token));
        // The native upload, done here with the service's own form.
        bridge.on(QStringLiteral("transcribe_microphone_audio"),
                  [this](const QJsonObject &args) -> orvik::bridge::Result {
                      const auto field = [&](const char *name) {
                          return args.value(QLatin1StringView(name)).toVariant().toString().toStdString();
                      };
                      const QByteArray audio =
                          QByteArray::fromBase64(args.value(QLatin1StringView("audioBase64")).toString().toLatin1());
                      const httplib::MultipartFormDataItems form{
                          {"file", audio.toStdString(), "recording.wav", field("mimeType")},
                          {"mode", field("mode"), "", ""},
                          {"input_language", field("inputLanguage"), "", ""},
                          {"target_language", field("targetLanguage"), "", ""},
                          {"custom_dictionary", field("customDictionary"), "", ""},
                          {"transcription_model", field("transcriptionModel"), "", ""},
                          {"store_history", args.value(QLatin1StringView("storeHistory")).toBool() ? "true" : "false",
                           "", ""},
                      };
                      const auto reply = backend.post_form("/api/desktop/transcribe", form, token);
                      if (reply.status != 200)
                          return std::unexpected(QStringLiteral("Transcription failed (%1)").arg(reply.status));
                      return QJsonObject{
                          {QStringLiteral("text"), QString::fromStdString(reply.json["text"].get<std::string>())},
                          {QStringLiteral("warnings"), QJsonArray{}}};
                  });
        saveTerms(local, {QStringLiteral("Dana")});
        // Someone who answered the reporting question on an earlier day.
        writeConsentRecord(local, decidedConsent(false, false));
    }
    ~ComposeWindowTest() override
    {
        qunsetenv("ORVIK_MICROPHONE_FILE");
        qunsetenv("ORVIK_BACKEND_URL");
        backend.stop();
    }

    void startUp(MainWindowView &view)
    {
        view.resize(380, 560);
        view.show();
        ASSERT_TRUE(spin_until([&] { return !view.splashVisible() && view.controller().cardState().signedIn; }));
    }
    static void keyClick(MainWindowView &view, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &view, key, modifiers);
    }
    static QString shown(const ComposeDialog *dialog, const char *objectName)
    {
        const auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(objectName));
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }
    static bool heard(const ComposeDialog *dialog)
    {
        return spin_until([&] { return !composeListening(const_cast<ComposeDialog *>(dialog)->flow().state()); }, 15s);
    }

    QTemporaryDir dir;
    orvik::backend::testing::LocalBackend backend{
        {},
        std::make_unique<ScriptedSpeaker>(std::deque<std::string>{"a formal email to dana about the budget",
                                                                  "the overrun is ten percent", "travel is the cause",
                                                                  "please reply by friday"})};
    std::string token;
    FakeBridge bridge;
    MemoryStorage local, session;
};

TEST_F(ComposeWindowTest, AGoalAndThreePiecesBecomeTheCurrentDictation)
{
    MainWindowView view(&bridge, local, session);
    startUp(view);
    keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ComposeDialog *dialog = view.composeDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_TRUE(heard(dialog));
    EXPECT_EQ(shown(dialog, "composeGoalText"), "a formal email to Dana about the budget")
        << "with the dictionary's spelling";

    ASSERT_TRUE(orvik::test::press(dialog, QStringLiteral("Dictate content")));
    ASSERT_TRUE(heard(dialog));
    for (int piece = 2; piece <= 3; ++piece) {
        ASSERT_TRUE(orvik::test::press(dialog, QStringLiteral("Add dictation")));
        ASSERT_TRUE(heard(dialog));
    }
    EXPECT_EQ(dialog->flow().state().contentChunks,
              (QStringList{"the overrun is ten percent", "travel is the cause", "please reply by friday"}));

    // What each recording sent: a transcription only, never kept or copied.
    const QList<QJsonObject> uploads = bridge.argsOf(QStringLiteral("transcribe_microphone_audio"));
    ASSERT_EQ(uploads.size(), 4);
    for (const QJsonObject &upload : uploads) {
        EXPECT_EQ(upload.value("mode").toString(), "transcribe_only");
        EXPECT_EQ(upload.value("targetLanguage").toString(), "English");
        EXPECT_EQ(upload.value("mimeType").toString(), "audio/wav");
        EXPECT_EQ(upload.value("customDictionary").toString(), "Dana");
        EXPECT_FALSE(upload.value("storeHistory").toBool());
        EXPECT_FALSE(upload.value("copyToClipboard").toBool());
    }

    ASSERT_TRUE(orvik::test::press(dialog, QStringLiteral("Compose")));
    ASSERT_TRUE(spin_until([&] { return dialog->flow().state().step == ComposeStep::Preview; }));
    // The local backend has no language model: the pieces come back tidied,
    // in the order dictated.
    const QString composed = shown(dialog, "composePreviewText");
    EXPECT_TRUE(composed.startsWith("The overrun is ten percent")) << composed.toStdString();
    EXPECT_LT(composed.indexOf("ten percent"), composed.indexOf("travel is the cause"));
    EXPECT_LT(composed.indexOf("travel is the cause"), composed.indexOf("please reply by friday"));

    ASSERT_TRUE(orvik::test::press(dialog, QStringLiteral("Use this")));
    ASSERT_TRUE(spin_until([&] { return view.composeDialog() == nullptr; }));
    const DictationCardState &card = view.controller().cardState();
    EXPECT_EQ(card.transcript, composed);
    EXPECT_TRUE(card.transcriptHistoryId.isEmpty());
    EXPECT_FALSE(card.transcriptTime.isEmpty());
    EXPECT_EQ(view.view(), MainWindowView::View::Record);
    // Nothing dictated for Compose was kept in History.
    EXPECT_TRUE(backend.get("/api/desktop/history?limit=10", token).json["items"].empty());
}

TEST_F(ComposeWindowTest, OpensFromTheAdvancedRoomAndFromATextFieldButNotTheHotkeyCaptureAndClosesWithEscape)
{
    MainWindowView view(&bridge, local, session);
    startUp(view);
    view.openSettings(QStringLiteral("connectedAdvanced"));
    auto *open = orvik::test::byName<QPushButton>(&view.settingsScreen(), QStringLiteral("Open Compose"));
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_NE(view.composeDialog(), nullptr);
    ASSERT_TRUE(view.composeDialog()->isVisible());
    // The window behind is out of reach, and its own shortcuts wait.
    EXPECT_FALSE(view.settingsScreen().isEnabled());
    keyClick(view, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(view.view(), MainWindowView::View::Settings);
    ASSERT_NE(view.composeDialog(), nullptr);
    keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(spin_until([&] { return view.composeDialog() == nullptr; }));
    EXPECT_TRUE(view.settingsScreen().isEnabled());
    EXPECT_EQ(view.view(), MainWindowView::View::Settings) << "Escape closed Compose, not the room";

    // From inside a text field too: the room list's search field.
    view.openSettings();
    QLineEdit *field = nullptr;
    for (QLineEdit *candidate : view.settingsScreen().findChildren<QLineEdit *>()) {
        if (candidate->isVisible())
            field = candidate;
    }
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(spin_until([&] { return QApplication::focusWidget() == field; }));
    keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(view.composeDialog(), nullptr);
    view.composeDialog()->closeDialog();
    ASSERT_TRUE(spin_until([&] { return view.composeDialog() == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), field)
        << "the keyboard goes back where it was, not to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");

    // Not from the hotkey capture control, which takes the combination as a
    // hotkey.
    view.openSettings(QStringLiteral("hotkey"));
    QWidget *capture = nullptr;
    for (QWidget *candidate : view.settingsScreen().findChildren<QWidget *>()) {
        if (candidate->property("hotkeyCapture").toBool() && candidate->isVisible())
            capture = candidate;
    }
    ASSERT_NE(capture, nullptr);
    capture->setFocus();
    ASSERT_TRUE(spin_until([&] { return QApplication::focusWidget() == capture; }));
    keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.composeDialog(), nullptr);
}

}  // namespace
