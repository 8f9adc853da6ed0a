// Snippet triggers expanded as whole words in any case and script.

#include "ui/core/postprocess/snippet_expansion.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Decodes the UTF-8 literals of the Cyrillic, Hebrew and accented cases.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// Triggers match as whole words in any case. Spaces or tabs between a trigger's words match any
// run of them, but a newline does not. At the same spot the longer trigger "addr home" wins over
// "addr". A letter or digit next to a trigger blocks the match, as in "12fa" and "омой". "@home"
// matches right after the letter x. "ab" expands to "x cd", and "cd" then expands inside that
// result.
TEST(SnippetExpansion, ExpandWholeWordsInAnyCase)
{
    const QList<TextSnippet> snippets{
        {QStringLiteral("sign off"), QStringLiteral("Best, Dan")},
        {QStringLiteral("addr"), QStringLiteral("1 Main St")},
        {QStringLiteral("addr home"), QStringLiteral("2 Home Rd")},
        {u8("мой адрес"), u8("ул. Ленина, 1")},
        {u8("חתימה"), u8("בברכה, דן")},
        {u8("café"), QStringLiteral("coffee")},
        {QStringLiteral("@home"), QStringLiteral("at home")},
        {QStringLiteral("2fa"), QStringLiteral("two-factor")},
        {QStringLiteral("ab"), QStringLiteral("x cd")},
        {QStringLiteral("cd"), QStringLiteral("done")},
    };
    const struct {
        const char *text;
        const char *expanded;
    } cases[] = {
        {"ok sign off", "ok Best, Dan"},
        {"ok sign offer", "ok sign offer"},
        {"SIGN   OFF now", "Best, Dan now"},
        {"sign\toff", "Best, Dan"},
        {"sign\noff", "sign\noff"},
        {"addr home", "2 Home Rd"},
        {"addr, addr homer", "1 Main St, 1 Main St homer"},
        {"Мой АДРЕС", "ул. Ленина, 1"},
        {"омой адрес", "омой адрес"},
        {"תודה חתימה", "תודה בברכה, דן"},
        {"תודה בחתימה", "תודה בחתימה"},
        {"CAFÉ? cafés", "coffee? cafés"},
        {"x@home", "xat home"},
        {"use 2FA, not 12fa", "use two-factor, not 12fa"},
        {"ab", "x done"},
        {"", ""},
    };
    // One expander, built once from the list, serves every case.
    const SnippetExpander expander(snippets);
    for (const auto &c : cases)
        EXPECT_EQ(expander.expand(u8(c.text)), u8(c.expanded)) << c.text;
}

// No accent folding: "cafe" does not match "café".
TEST(SnippetExpansion, ATriggerWithoutAccentDoesNotMatchAnAccentedWord)
{
    EXPECT_EQ(expandSnippets(u8("un café"), {{QStringLiteral("cafe"), QStringLiteral("X")}}), u8("un café"));
}

TEST(SnippetExpansion, AnExpansionsTrailingBlanksJoinTheBlanksAfterIt)
{
    // Cut to 500 characters, the first expansion ends with a space; with the
    // space and tab after the trigger it makes one run of blanks, which the
    // next trigger's single space matches.
    const QList<TextSnippet> snippets{{QStringLiteral("long"), QString(497, u'a') + QStringLiteral(" b   z")},
                                      {QStringLiteral("b x"), QStringLiteral("joined")}};
    // 497 a's plus " b   z" is 503 characters, cut to 500: 497 a's, a space, "b" and a space. That
    // trailing space joins the " \t" after "long" into one blank run. "b x" then matches across
    // it, giving the a's, a space and "joined".
    EXPECT_EQ(expandSnippets(QStringLiteral("long \tx"), snippets), QString(497, u'a') + QStringLiteral(" joined"));
}

// Each trigger applies to the result of the earlier ones. "lead now" matches across the end of the
// first expansion and the following spoken word. "dan" matches inside both expansions regardless
// of case.
TEST(SnippetExpansion, ALaterTriggerMatchesInsideAndAcrossEarlierExpansions)
{
    const SnippetExpander expander({{QStringLiteral("my signature"), QStringLiteral("Dan, lead")},
                                    {QStringLiteral("lead now"), QStringLiteral("in charge")},
                                    {QStringLiteral("dan"), QStringLiteral("Daniel")}});
    EXPECT_EQ(expander.expand(QStringLiteral("bye my signature now, my signature")),
              QStringLiteral("bye Daniel, in charge, Daniel, lead"));
}
