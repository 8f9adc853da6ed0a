// The texts failures are shown with, by status, kind and name, and their
// dictation and rewrite wordings.

#include "tests/support/qt_printers.h"
#include "ui/core/service/error_text.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// errorText picks a text from the error name first, then from a three-digit status after "(", then
// from the kind's default. "NotReadableError" wins over its "(500)". "(503" counts even without a
// closing parenthesis. "(5031)" is not read as a status, so Auth falls back to its default. A
// message that is already user-facing, like the temporarily-unavailable one, passes through
// unchanged.
TEST(ErrorText, ByStatusKindAndName)
{
    using enum ErrorKind;
    // One case: the error as raised (name and/or message), the kind of operation that failed, and
    // the text the user should see.
    const struct {
        UiError error;
        ErrorKind kind;
        const char *text;
    } cases[] = {
        // clang-format off
        {{.name = "NotAllowedError"}, Microphone, "Microphone permission was denied. Enable microphone access and try again."},
        {{.name = "SecurityError"}, Microphone, "Microphone permission was denied. Enable microphone access and try again."},
        {{.name = "NotFoundError"}, Microphone, "No microphone was found. Connect a microphone and try again."},
        {{.name = "NotReadableError", .message = "(500)"}, Microphone,
         "Could not access the microphone. Check permissions and try again."},
        {{.message = "Transcription failed (429 Too Many Requests) — Quotaexceeded"}, Transcription,
         "Usage limit reached. Please wait and try again."},
        {{.message = "Transcription failed (401 Unauthorized)"}, Transcription, "Sign in again, then retry."},
        {{.message = "Settings request failed (403)"}, Settings, "Sign in again, then retry."},
        {{.message = "Transcription failed (413 Payload Too Large)"}, Transcription,
         "Audio upload is too large. Try a shorter recording."},
        {{.message = "Transcription failed (422 Unprocessable Entity)"}, Transcription,
         "Recording could not be processed. Try again."},
        {{.message = "Transformation failed (422)"}, Transformation, "Request could not be processed."},
        {{.message = "Transcription failed (503"}, Transcription,
         "Transcription service is unavailable. Please try again."},
        {{.message = "History request failed (500)"}, Generic, "Service is unavailable. Please try again."},
        {{.message = "Transcription failed (404 Not Found)"}, Transcription, "Transcription failed. Please try again."},
        {{.message = "Request failed (404)"}, Auth, "Request failed. Please try again."},
        // Three digits must end at a blank, ")" or the end of the text.
        {{.message = "failed (5031)"}, Auth, "Authentication failed. Please try again."},
        {{.message = "The service is temporarily unavailable. Please try again later."}, Transcription,
         "The service is temporarily unavailable. Please try again later."},
        {{.message = "Transcription request failed: Connection refused"}, Transcription,
         "Transcription failed. Please try again."},
        {{.message = "boom"}, Transformation, "Transformation failed. Please try again."},
        {{.message = "boom"}, Settings, "Settings request failed. Please try again."},
        {{.message = "boom"}, Generic, "Something went wrong. Please try again."},
        // clang-format on
    };
    // The message is streamed on failure because most rows differ only by message.
    for (const auto &c : cases)
        EXPECT_EQ(errorText(c.error, c.kind), QString::fromUtf8(c.text)) << c.error.message.toStdString();
}

// Each input goes through errorText first, so this checks how rewordForDictation rewrites
// errorText's Transcription wordings: "recording" becomes "dictation" and "Transcription" becomes
// "Dictation".
TEST(ErrorText, RewordedForDictation)
{
    const auto dictation = [](const char *message) {
        return rewordForDictation(errorText({.message = message}, ErrorKind::Transcription));
    };
    EXPECT_EQ(dictation("Transcription failed (413 Payload Too Large)"),
              QStringLiteral("Audio upload is too large. Try a shorter dictation."));
    EXPECT_EQ(dictation("Transcription failed (503 Service Unavailable)"),
              QStringLiteral("Dictation service is unavailable. Please try again."));
    EXPECT_EQ(dictation("Transcription failed (422)"), QStringLiteral("Dictation could not be processed. Try again."));
    // "offline" has no status, so errorText gives the Transcription default, which is then
    // reworded to the Dictation default.
    EXPECT_EQ(dictation("offline"), QStringLiteral("Dictation failed. Please try again."));
}

// rewordForRewrite works on errorText's Transformation outputs, not on raw messages.
TEST(ErrorText, RewordedForRewrite)
{
    const auto rewrite = [](const char *message) {
        return rewordForRewrite(errorText({.message = message}, ErrorKind::Transformation));
    };
    // "x" and a 404 both reach the Transformation default, so both read as "Rewrite failed".
    EXPECT_EQ(rewrite("x"), QStringLiteral("Rewrite failed. Please try again."));
    EXPECT_EQ(rewrite("Transformation failed (404)"), QStringLiteral("Rewrite failed. Please try again."));
    // 422 gives "Request could not be processed.", which is reworded with "Rewrite" as the
    // subject.
    EXPECT_EQ(rewrite("Transformation failed (422)"), QStringLiteral("Rewrite could not be processed."));
}

}  // namespace
