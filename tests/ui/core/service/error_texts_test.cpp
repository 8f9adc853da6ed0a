/*
 * Checks the English texts shown for failures: httpError's message and retry advice per status,
 * errorText and its dictation and rewrite rewordings, classifyStatus sorting status lines into
 * notices, error cards or nothing, and errorCardTexts and errorAction for each error variant. All
 * checks share one English translator, and the card steps are checked for each host platform.
 * Several cases repeat those of the separate error_text and http_error tests and are kept in step
 * with them.
 */
#include "tests/support/qt_printers.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/core/dictation/status_classification.h"
#include "ui/core/service/error_text.h"
#include "ui/core/service/http_error.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Built once at namespace scope and shared by every test here. Texts are compared as English
// literals, so this must stay the English locale.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// Statuses with their own entry get fixed texts. Any other status uses the label and the code, as
// in "Backend readiness check failed (404)". A 4xx asks the user to check their input and is not
// retryable. 504 and 302 say "try again later" and are retryable.
TEST(HttpError, MessageAndRetryByStatus)
{
    const struct {
        int status;
        const char *message;
        bool retryable;
    } cases[] = {
        // clang-format off
        {401, "Session expired or invalid. Please log in again.", false},
        {403, "Your account does not have access to this feature.", false},
        {413, "Audio file is too large. Try a shorter recording.", false},
        {422, "The request could not be processed. Check your settings and try again.", false},
        {429, "You've reached the usage limit. Please wait a moment and try again.", true},
        {500, "The server encountered an error. Please try again later.", true},
        {502, "The server is temporarily unreachable. Please try again later.", true},
        {503, "The service is temporarily unavailable. Please try again later.", true},
        {404, "Backend readiness check failed (404). Please check your input and try again.", false},
        {504, "Backend readiness check failed (504). Please try again later.", true},
        {302, "Backend readiness check failed (302). Please try again later.", true},
        // clang-format on
    };
    for (const auto &c : cases) {
        // The label is the operation name used in the fallback wording for statuses with no text
        // of their own.
        const HttpError error = httpError(c.status, QStringLiteral("Backend readiness check"), kEnglish);
        EXPECT_EQ(error, (HttpError{c.status, QString::fromUtf8(c.message), c.retryable})) << c.status;
    }
    // Localised by key.
    const i18n::Translator russian(QStringLiteral("ru"), HostPlatform::Linux);
    // Only inequality with English is checked, so the Russian wording itself can change. The 404
    // fallback must still carry the status code.
    EXPECT_NE(httpError(429, QStringLiteral("Transcription"), russian).message,
              httpError(429, "Transcription", kEnglish).message);
    EXPECT_TRUE(httpError(404, QStringLiteral("Transcription"), russian).message.contains("404"));
}

// errorText falls back through name, then status, then the kind's default. For example, "(5031)"
// has four digits and so is no status, giving Auth's default.
TEST(ErrorText, ByStatusKindAndName)
{
    using enum ErrorKind;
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
    // The message is streamed on failure because most rows differ only in their message.
    for (const auto &c : cases)
        EXPECT_EQ(errorText(c.error, c.kind), QString::fromUtf8(c.text)) << c.error.message.toStdString();
}

// The dictation and rewrite rewordings are applied to errorText's output, so each input first goes
// through errorText with the matching kind.
TEST(ErrorText, RewordedForDictationAndRewrite)
{
    const auto dictation = [](const char *message) {
        return rewordForDictation(errorText({.message = message}, ErrorKind::Transcription));
    };
    EXPECT_EQ(dictation("Transcription failed (413 Payload Too Large)"),
              QStringLiteral("Audio upload is too large. Try a shorter dictation."));
    EXPECT_EQ(dictation("Transcription failed (503 Service Unavailable)"),
              QStringLiteral("Dictation service is unavailable. Please try again."));
    EXPECT_EQ(dictation("Transcription failed (422)"), QStringLiteral("Dictation could not be processed. Try again."));
    // With no status in "offline", the Transcription default is reworded to "Dictation failed".
    EXPECT_EQ(dictation("offline"), QStringLiteral("Dictation failed. Please try again."));

    const auto rewrite = [](const char *message) {
        return rewordForRewrite(errorText({.message = message}, ErrorKind::Transformation));
    };
    // "x" and a 404 both reach the Transformation default.
    EXPECT_EQ(rewrite("x"), QStringLiteral("Rewrite failed. Please try again."));
    EXPECT_EQ(rewrite("Transformation failed (404)"), QStringLiteral("Rewrite failed. Please try again."));
    EXPECT_EQ(rewrite("Transformation failed (422)"), QStringLiteral("Rewrite could not be processed."));
}

// classifyStatus reads a status line and returns Notice with a shorter notice text, ErrorCard with
// a variant, or Nothing. Matching ignores case: "COPYING TO CLIPBOARD..." still gives "Copied to
// clipboard.". Progress and success lines such as "Transcribing..." give Nothing.
TEST(SetStatus, ClassifiesTheText)
{
    using Kind = StatusOutcome::Kind;
    // notice and variant hold values only for the kinds that use them. The others stay empty or
    // default.
    const struct {
        const char *text;
        Kind kind;
        const char *notice;
        ErrorVariant variant;
    } cases[] = {
        // clang-format off
        {"Couldn't type into the active app — copied to clipboard and showing the preview instead.", Kind::Notice,
         "Couldn't type into the active app — copied to clipboard and showing the preview instead.", {}},
        {"Transcribed. Direct paste is not available in this build; copied to clipboard and showing preview.",
         Kind::Notice, "Direct paste isn't available here, so the dictation was copied to the clipboard.", {}},
        {"Transcribed and copied to clipboard.", Kind::Notice, "Copied to clipboard.", {}},
        {"Transcribed. COPYING TO CLIPBOARD...", Kind::Notice, "Copied to clipboard.", {}},
        {"The recording was too short.", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"No speech detected", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"transcription failed: upstream", Kind::ErrorCard, "", ErrorVariant::Transcription},
        {"Enter a backend URL before recording.", Kind::ErrorCard, "", ErrorVariant::BackendNotReady},
        {"Check backend readiness before recording.", Kind::ErrorCard, "", ErrorVariant::BackendNotReady},
        {"Log in or verify this device before recording. Orvik sends audio only after a device session is active.",
         Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Verify the current device session token before recording.", Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Voice typing is blocked for this account", Kind::ErrorCard, "", ErrorVariant::Blocked},
        {"Recording... speak now", Kind::Nothing, "", {}},
        {"Transcribing...", Kind::Nothing, "", {}},
        {"Transcribed and typed into the active app.", Kind::Nothing, "", {}},
        {"Transcribed. Review the preview, then paste or copy when ready.", Kind::Nothing, "", {}},
        // clang-format on
    };
    for (const auto &c : cases) {
        const StatusOutcome outcome = classifyStatus(QString::fromUtf8(c.text), kEnglish);
        EXPECT_EQ(outcome.kind, c.kind) << c.text;
        // The notice is compared only for Notice rows, since other kinds leave it unspecified
        // here.
        if (c.kind == Kind::Notice) {
            EXPECT_EQ(outcome.notice, QString::fromUtf8(c.notice));
        }
        if (c.kind == Kind::ErrorCard) {
            // An error card keeps the original status text as its message and is never marked
            // retryable by classification.
            EXPECT_EQ(outcome.error, (DictationError{c.variant, QString::fromUtf8(c.text), false})) << c.text;
        }
    }
}

TEST(ErrorCard, TextsAndActions)
{
    // Without a message and not retryable, the body says the audio cannot be resubmitted, and the
    // action is to dictate again.
    const ErrorCardTexts lost = errorCardTexts({ErrorVariant::Transcription, "", false}, kEnglish);
    EXPECT_EQ(lost.title, QStringLiteral("Couldn't finish that dictation"));
    EXPECT_EQ(lost.body, QStringLiteral("Orvik couldn't finish this dictation. The captured audio is not available to "
                                        "resubmit, so dictate it again."));
    EXPECT_EQ(lost.actionLabel, QStringLiteral("Dictate again"));
    EXPECT_EQ(errorAction({ErrorVariant::Transcription, "", false}), ErrorAction::DictateAgain);

    // A retryable error with a message shows that message as the body and offers a retry of the
    // transcription.
    const ErrorCardTexts retry = errorCardTexts({ErrorVariant::Transcription, "Dictation failed.", true}, kEnglish);
    EXPECT_EQ(retry.body, QStringLiteral("Dictation failed."));
    EXPECT_EQ(retry.actionLabel, QStringLiteral("Try again"));
    EXPECT_EQ(errorAction({ErrorVariant::Transcription, "", true}), ErrorAction::RetryTranscription);

    const struct {
        ErrorVariant variant;
        const char *title;
        const char *body;
        const char *action;
        ErrorAction kind;
    } cases[] = {
        // clang-format off
        {ErrorVariant::Clipboard, "Couldn't use the clipboard", "Orvik couldn't copy your transcript to the clipboard.",
         "Try again", ErrorAction::RetryKeptAction},
        {ErrorVariant::Blocked, "Dictation is blocked",
         "Orvik needs an active, verified session before dictation can start.", "Open settings",
         ErrorAction::OpenSettings},
        {ErrorVariant::Offline, "You're offline", "Offline — dictation resumes when you're back.", "Check again",
         ErrorAction::CheckReadinessAgain},
        {ErrorVariant::BackendNotReady, "Orvik isn't ready to dictate",
         "The configured backend is not ready for dictation.", "Open settings", ErrorAction::OpenSettings},
        {ErrorVariant::Microphone, "Microphone access is blocked", "Orvik couldn't access the microphone.", "Try again",
         ErrorAction::RetryMicrophone},
        // clang-format on
    };
    for (const auto &c : cases) {
        // A whitespace-only message counts as none, so each card shows its variant's default body.
        const DictationError error{c.variant, "  ", false};
        const ErrorCardTexts card = errorCardTexts(error, kEnglish);
        EXPECT_EQ(card.title, QString::fromUtf8(c.title));
        EXPECT_EQ(card.body, QString::fromUtf8(c.body));
        EXPECT_EQ(card.actionLabel, QString::fromUtf8(c.action));
        EXPECT_EQ(errorAction(error), c.kind);
        // The name of each variant must map back to the same variant.
        EXPECT_EQ(errorVariantFromName(errorVariantName(c.variant)), c.variant);
    }

    const DictationError mic{ErrorVariant::Microphone, "", false};
    // The microphone steps depend on the host platform passed in. Mac gets three steps, and only
    // the first step is checked for Linux and Windows.
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Mac).steps,
              (QStringList{"Open System Settings → Privacy & Security → Microphone.",
                           "Enable the toggle next to Orvik.", "Come back here and select “Try again”."}));
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Linux).steps.first(),
              QStringLiteral("Open your system or browser microphone settings."));
    EXPECT_EQ(errorCardTexts(mic, kEnglish, HostPlatform::Windows).steps.first(),
              QStringLiteral("Open Windows Settings → Privacy & security → Microphone."));
    // Offline has no steps. Building the error from its variant alone leaves the message empty and
    // retryable at its default.
    EXPECT_TRUE(errorCardTexts({ErrorVariant::Offline}, kEnglish).steps.isEmpty());
}

}  // namespace
