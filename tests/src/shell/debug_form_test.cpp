// How texts are quoted in error messages.

#include "src/shell/debug_form.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(DebugForm, EscapesWhatDoesNotPrintAndKeepsTheRest)
{
    // The result is wrapped in double quotes. A quote, a backslash, a newline, a carriage return
    // and a tab each become their two-character C-style escape.
    EXPECT_EQ(native::debug_form(QStringLiteral("a\"b\\c\nd\re\tf")), QStringLiteral("\"a\\\"b\\\\c\\nd\\re\\tf\""));
    // Printable non-ASCII text, from Ω to an emoji outside the BMP, is kept as it is rather than
    // escaped.
    EXPECT_EQ(native::debug_form(QString::fromUtf8("it's Ω 😀")), QString::fromUtf8("\"it's Ω 😀\""));
    EXPECT_EQ(native::debug_form(QString::fromUtf8("\x7f\u00a0\u200b")), QStringLiteral("\"\\u{7f}\\u{a0}\\u{200b}\""));
    // NUL is written as \0. The QChar(0) is appended explicitly because a literal would end at the
    // NUL.
    EXPECT_EQ(native::debug_form(QString(QChar(0)) + QLatin1Char('x')), QStringLiteral("\"\\0x\""));
}

TEST(DebugForm, QuotesASingleCharacterAsACharacter)
{
    // The char32_t overload uses single quotes, and a double quote stays unescaped inside them.
    EXPECT_EQ(native::debug_form(U'"'), QStringLiteral("'\"'"));
    EXPECT_EQ(native::debug_form(U'\n'), QStringLiteral("'\\n'"));
}

}  // namespace
