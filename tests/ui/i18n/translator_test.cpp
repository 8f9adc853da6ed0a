// Lookup with its fallbacks, the system's words and placeholders.

#include "ui/i18n/translator.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace orvik::ui::i18n;

// The built-in tables answer a key in the requested language.
TEST(Translator, LooksUpTheLanguagesText)
{
    EXPECT_EQ(Translator(QStringLiteral("he")).t(QStringLiteral("history.date.today")), QStringLiteral("היום"));
    EXPECT_EQ(Translator(QStringLiteral("ru")).t(QStringLiteral("history.date.today")), QStringLiteral("Сегодня"));
}

// A locale with no table of its own falls back to English for both its texts and its reported
// locale.
TEST(Translator, ALanguageWithoutATableIsEnglish)
{
    EXPECT_EQ(Translator(QStringLiteral("fr")).t(QStringLiteral("history.date.today")), QStringLiteral("Today"));
    EXPECT_EQ(Translator(QStringLiteral("fr")).locale(), QStringLiteral("en"));
}

// Once neither the language nor English has the key, t() returns the caller's fallback, or a null
// QString when none is given.
TEST(Translator, AnUnknownKeyGivesTheCallersTextOrNothing)
{
    const Translator he(QStringLiteral("he"));
    EXPECT_EQ(he.t(QStringLiteral("no.such.key"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(he.t(QStringLiteral("no.such.key")), QString());
}

TEST(Translator, AKeyTheTableLacksOrHoldsEmptyReadsEnglishBeforeTheCallersText)
{
    // "a.missing" is absent from the Hebrew table, "a.empty" is present but empty there, and
    // "a.none" is empty in English too.
    constexpr StringEntry english[] = {{"a.missing", "English A"}, {"a.empty", "English B"}, {"a.none", ""}};
    constexpr StringEntry hebrew[] = {{"a.empty", ""}};
    // Injected tables replace the built-in ones, so the fallback order can be checked without the
    // real texts.
    const Translator partial(QStringLiteral("he"), LanguageTable{hebrew, {}}, LanguageTable{english, {}});
    EXPECT_EQ(partial.t(QStringLiteral("a.missing"), QStringLiteral("caller")), QStringLiteral("English A"));
    // An empty entry counts as missing and falls through to English.
    EXPECT_EQ(partial.t(QStringLiteral("a.empty"), QStringLiteral("caller")), QStringLiteral("English B"));
    // When English is empty as well, the caller's text wins.
    EXPECT_EQ(partial.t(QStringLiteral("a.none"), QStringLiteral("caller")), QStringLiteral("caller"));
}

// The same key names the platform's own modifier, as Win on Windows and Super on Linux, and this
// holds in other languages too.
TEST(Translator, NamesTheSystemsCommandKey)
{
    const QString key = QStringLiteral("settings.hotkey.space_modifier_suffix");
    EXPECT_EQ(Translator(QStringLiteral("en"), HostPlatform::Windows).t(key),
              QStringLiteral(" needs Ctrl, Alt, or Win with it."));
    EXPECT_EQ(Translator(QStringLiteral("en"), HostPlatform::Linux).t(key),
              QStringLiteral(" needs Ctrl, Alt, or Super with it."));
    EXPECT_TRUE(Translator(QStringLiteral("ru"), HostPlatform::Linux)
                    .t(QStringLiteral("settings.hotkey.shift_warning_suffix"))
                    .contains(QStringLiteral("Super")));
}

// fillTemplate replaces only the first occurrence of the placeholder; a template lacking it comes
// back unchanged.
TEST(Translator, FillsTheFirstPlaceholderOnly)
{
    const Translator en;
    EXPECT_EQ(fillTemplate(en.t(QStringLiteral("history.time.ago_template")), QStringLiteral("{value}"),
                           QStringLiteral("5m")),
              QStringLiteral("5m ago"));
    EXPECT_EQ(fillTemplate(Translator(QStringLiteral("he")).t(QStringLiteral("slip.time.ago_template")),
                           QStringLiteral("{value}"), QStringLiteral("5 ד׳")),
              QStringLiteral("לפני 5 ד׳"));
    QString http = en.t(QStringLiteral("error.http.unknown_4xx"));
    // Trace: the first fill puts "Transcription {status}" in place of {action}; the second fill
    // then replaces that inserted {status} with 418, because it comes first, and the template's
    // own {status} is left as it is.
    http = fillTemplate(fillTemplate(http, QStringLiteral("{action}"), QStringLiteral("Transcription {status}")),
                        QStringLiteral("{status}"), QStringLiteral("418"));
    EXPECT_EQ(http, QStringLiteral("Transcription 418 failed ({status}). Please check your input and try again."));
    EXPECT_EQ(fillTemplate(QStringLiteral("no placeholder"), QStringLiteral("{value}"), QStringLiteral("x")),
              QStringLiteral("no placeholder"));
}

// kNoText marks a text as deliberately empty, unlike "", so neither English nor the caller's text
// replaces it.
TEST(Translator, AnExplicitlyEmptyTextReadsEmptyNotEnglish)
{
    constexpr StringEntry english[] = {{"a.particle", "in"}};
    constexpr StringEntry hebrew[] = {{"a.particle", kNoText}};
    const Translator he(QStringLiteral("he"), LanguageTable{hebrew, {}}, LanguageTable{english, {}});
    EXPECT_EQ(he.t(QStringLiteral("a.particle"), QStringLiteral("caller")), QString());
    // The built-in Hebrew table uses this for a particle that the language does not need.
    EXPECT_EQ(Translator(QStringLiteral("he")).t(QStringLiteral("slip.onboarding.in")), QString());
}

TEST(Translator, FillsNamedPlaceholdersOnceEachWithoutRereadingValues)
{
    // Each named placeholder is replaced once, and inserted values are not searched again: {a}
    // becomes "{b}", and that new "{b}" stays while the original {b} becomes "x".
    EXPECT_EQ(fillTemplate(QStringLiteral("{b} then {a}"), {{QStringLiteral("{a}"), QStringLiteral("{b}")},
                                                            {QStringLiteral("{b}"), QStringLiteral("x")}}),
              QStringLiteral("x then {b}"));
    EXPECT_EQ(fillTemplate(QStringLiteral("no placeholder"), {{QStringLiteral("{a}"), QStringLiteral("x")}}),
              QStringLiteral("no placeholder"));
}

// fromEnglish finds an English text, or a filled English template, among the keys of the given
// groups and returns the interface language's text in its place.
TEST(Translator, WordsAMessageKeptInEnglishInTheInterfaceLanguage)
{
    const QStringList groups{QStringLiteral("error."), QStringLiteral("account.message.")};
    const Translator he(QStringLiteral("he"));
    const Translator ru(QStringLiteral("ru"));
    // englishText reads the English table directly, whatever the interface language is.
    const QString denied = englishText(QStringLiteral("error.reason.microphone_denied"));
    EXPECT_EQ(he.fromEnglish(denied, groups), he.t(QStringLiteral("error.reason.microphone_denied")));
    EXPECT_EQ(ru.fromEnglish(denied, groups), ru.t(QStringLiteral("error.reason.microphone_denied")));
    // A template gives its values back: a known value translated, an unknown
    // one as an isolate in a right-to-left sentence.
    EXPECT_EQ(he.fromEnglish(QStringLiteral("Transcription failed: Connection closed"), groups),
              QStringLiteral("התמלול נכשל: החיבור נסגר"));
    // Under Hebrew, an unknown value such as an address is wrapped by isolated() so that it keeps
    // its own direction; under Russian it is placed as is.
    EXPECT_EQ(
        he.fromEnglish(QStringLiteral("Check ana@example.com for the link that confirms this PC."), groups),
        QStringLiteral("חפשו בתיבה %1 את הקישור שמאשר את המחשב הזה.").arg(isolated(QStringLiteral("ana@example.com"))));
    EXPECT_EQ(ru.fromEnglish(QStringLiteral("Check ana@example.com for the link that confirms this PC."), groups),
              QStringLiteral("Проверьте почту ana@example.com: там ссылка для подтверждения этого компьютера."));
    // English stays as it is; a service's own words too.
    EXPECT_EQ(Translator(QStringLiteral("en")).fromEnglish(denied, groups), denied);
    // Text that matches no known English text or template, such as a service's own words, is
    // returned unchanged.
    EXPECT_EQ(he.fromEnglish(QStringLiteral("quota exceeded for tenant"), groups),
              QStringLiteral("quota exceeded for tenant"));
    // Only the groups asked for are searched.
    EXPECT_EQ(he.fromEnglish(QStringLiteral("Copy"), groups), QStringLiteral("Copy"));
}

// embedded() wraps outside text in an isolate only for a right-to-left interface language; in
// others it returns the text untouched.
TEST(Translator, EmbedsOutsideTextAsAnIsolateInRightToLeftOnly)
{
    EXPECT_EQ(Translator(QStringLiteral("he")).embedded(QStringLiteral("Ctrl+Space")),
              isolated(QStringLiteral("Ctrl+Space")));
    EXPECT_EQ(Translator(QStringLiteral("ru")).embedded(QStringLiteral("Ctrl+Space")), QStringLiteral("Ctrl+Space"));
}
