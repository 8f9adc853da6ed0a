// The message and retry advice for each HTTP status.

#include "tests/support/qt_printers.h"
#include "ui/core/service/http_error.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// English translator shared by both tests, so the expected texts can be English literals.
const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);

// Three rows have no text of their own: 404 is a non-retryable 4xx, and 504 and 302 are retryable
// "try again later" fallbacks.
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
        const HttpError error = httpError(c.status, QStringLiteral("Backend readiness check"), kEnglish);
        // HttpError equality compares the status, the message and the retry flag together.
        EXPECT_EQ(error, (HttpError{c.status, QString::fromUtf8(c.message), c.retryable})) << c.status;
    }
}

// The Russian text is only checked to differ from English, so its wording is free to change.
TEST(HttpError, MessagesAreLocalisedByKey)
{
    const i18n::Translator russian(QStringLiteral("ru"), HostPlatform::Linux);
    EXPECT_NE(httpError(429, QStringLiteral("Transcription"), russian).message,
              httpError(429, "Transcription", kEnglish).message);
    // The 404 fallback must keep the status code in the Russian text too.
    EXPECT_TRUE(httpError(404, QStringLiteral("Transcription"), russian).message.contains("404"));
}

}  // namespace
