// The texts shown when a Compose recording or the compose request fails:
// recording words turned into dictation words, and the first rule that
// matches deciding the rest.

#include "tests/support/qt_printers.h"
#include "ui/features/compose/compose_errors.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);
using Kind = ComposeRecordingFailure::Kind;

// Each row pairs a failure kind and raw message with the field being dictated; the target's name
// shows up only in the generic fallback, e.g. an empty Microphone message for Goal gives "Could
// not dictate the goal. Try again.", while a "Could not record content!" message is reworded in
// place, keeps its "!" and gains " Try again.", and surrounding spaces are trimmed first.
TEST(ComposeErrors, FailedRecordings)
{
    // Messages are plain C strings turned into QString with fromUtf8, which keeps the curly
    // apostrophe in the cancelled text intact; status codes in a transcription message choose the
    // wording (503 unavailable, 422 not processed, 401 sign in, 429 usage limit) and an
    // unrecognised reason such as "connection refused" falls back to "Dictation failed".
    const struct {
        Kind kind;
        const char *message;
        ComposeTarget target;
        const char *shown;
    } cases[] = {
        // An upload's error is worded as a dictation's, then kept when it says what to do.
        {Kind::Transcription, "Audio file is too large. Try a shorter recording.", ComposeTarget::Content,
         "Audio file is too large. Try a shorter dictation."},
        {Kind::Transcription, "Transcription failed (503 Service Unavailable)", ComposeTarget::Goal,
         "Dictation service is unavailable. Please try again."},
        {Kind::Transcription, "Transcription failed (422)", ComposeTarget::Goal,
         "Dictation could not be processed. Try again."},
        {Kind::Transcription, "Transcription failed (401 Unauthorized)", ComposeTarget::Goal,
         "Sign in again, then retry."},
        {Kind::Transcription, "Usage limit reached (429)", ComposeTarget::Goal,
         "Usage limit reached. Please wait and try again."},
        {Kind::Transcription, "connection refused", ComposeTarget::Goal, "Dictation failed. Please try again."},
        // A refused microphone, in any spelling, gives the way to allow it.
        {Kind::Microphone, "NotAllowedError: the request is not allowed", ComposeTarget::Goal,
         "How to allow microphone access. Open your system or browser microphone settings."},
        {Kind::Microphone, "Permission denied by the sound server", ComposeTarget::Content,
         "How to allow microphone access. Open your system or browser microphone settings."},
        {Kind::Microphone, "microphone ACCESS BLOCKED", ComposeTarget::Content,
         "How to allow microphone access. Open your system or browser microphone settings."},
        {Kind::Microphone, "the microphone could not be opened", ComposeTarget::Goal,
         "Could not access the microphone. Check permissions and try again."},
        {Kind::Microphone, "", ComposeTarget::Goal, "Could not dictate the goal. Try again."},
        {Kind::NoAudio, "", ComposeTarget::Content, "Could not dictate the content. Try again."},
        {Kind::NoAudio, kComposeNoAudio, ComposeTarget::Content,
         "No audio was captured. Check your microphone and try again."},
        {Kind::NoAudio, "  Could not record goal  ", ComposeTarget::Goal, "Could not dictate the goal. Try again."},
        {Kind::NoAudio, "Could not record content!", ComposeTarget::Content,
         "Could not dictate the content! Try again."},
        {Kind::Cancelled, kComposeRecordingCancelled, ComposeTarget::Content,
         "Dictation couldn’t complete that step. Try again."},
    };
    // A fresh failure is built per row, and the raw message is streamed on mismatch so the failing
    // row can be told apart from others that expect the same text.
    for (const auto &c : cases) {
        const ComposeRecordingFailure failure{c.kind, QString::fromUtf8(c.message)};
        EXPECT_EQ(composeRecordingErrorText(failure, c.target, kEnglish, HostPlatform::Linux),
                  QString::fromUtf8(c.shown))
            << c.message;
    }
}

// Blank messages become the generic compose text, messages that already say what to do are kept,
// messages about backend internals are replaced, and a bare statement like "Could not dictate
// that" gets ". Try again." added after it; "Permission denied" still yields the microphone hint
// here, as for recordings.
TEST(ComposeErrors, FailedComposeRequests)
{
    // "Try" and "again" end up 83 characters apart here, and the row expects the replacement text,
    // whereas "Try that once more, then AGAIN." is kept, so the keep rule ignores case but needs
    // the two words near each other.
    const QString farApart = QStringLiteral("Try ") + QString(81, u'x') + QStringLiteral(" again");
    const struct {
        QString message;
        const char *shown;
    } cases[] = {
        {QString(), "Compose failed. Try again."},
        {QStringLiteral("  "), "Compose failed. Try again."},
        {QStringLiteral("Compose is unavailable. Check your connection and try again."),
         "Compose is unavailable. Check your connection and try again."},
        {QStringLiteral("The \"Polish\" rewrite needs a language model, which the local backend does not have."),
         "Compose couldn’t complete that step. Try again."},
        {QStringLiteral("Transformation timed out — the backend did not respond within 45 seconds."),
         "Compose couldn’t complete that step. Try again."},
        {QStringLiteral("Please log in first"), "Please log in first"},
        {QStringLiteral("Could not dictate that"), "Could not dictate that. Try again."},
        {QStringLiteral("Try that once more, then AGAIN."), "Try that once more, then AGAIN."},
        {farApart, "Compose couldn’t complete that step. Try again."},
        {QStringLiteral("Permission denied"),
         "How to allow microphone access. Open your system or browser microphone settings."},
    };
    // The message is printed with toStdString on mismatch because gtest cannot stream a QString
    // directly.
    for (const auto &c : cases)
        EXPECT_EQ(composeFailureText(c.message, kEnglish, HostPlatform::Linux), QString::fromUtf8(c.shown))
            << c.message.toStdString();
}

TEST(ComposeErrors, TheAppsOwnTextsFollowTheInterfaceLanguage)
{
    // A Russian translator checks that the no-audio marker is looked up as a translation key
    // rather than shown as it was sent.
    const i18n::Translator russian(QStringLiteral("ru"), HostPlatform::Linux);
    const QString noAudio = composeRecordingErrorText({Kind::NoAudio, QString::fromLatin1(kComposeNoAudio)},
                                                      ComposeTarget::Goal, russian, HostPlatform::Linux);
    EXPECT_EQ(noAudio, russian.t(QStringLiteral("compose.error.no_audio")));
    // Guards against the check above passing only because the Russian table fell back to English.
    EXPECT_NE(noAudio, kEnglish.t(QStringLiteral("compose.error.no_audio")));
    // A reason the app words in English is shown in the interface language.
    const i18n::Translator hebrew(QStringLiteral("he"), HostPlatform::Linux);
    // The English status text is recognised before translation, so a 429 still maps to the Hebrew
    // usage-limit reason.
    EXPECT_EQ(composeRecordingErrorText({Kind::Transcription, QStringLiteral("Transcription failed (429)")},
                                        ComposeTarget::Content, hebrew, HostPlatform::Linux),
              hebrew.t(QStringLiteral("error.reason.usage_limit")));
    // A refusal on macOS names the macOS setting.
    EXPECT_EQ(composeFailureText(QStringLiteral("NotAllowedError"), kEnglish, HostPlatform::Mac),
              QStringLiteral("How to allow microphone access. Open System Settings → Privacy & Security → "
                             "Microphone."));
}

}  // namespace
