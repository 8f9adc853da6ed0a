// The choice of the interface language and the direction of texts.

#include "ui/i18n/locale.h"
#include "ui/i18n/translator.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace orvik::ui::i18n;

// Tests resolveLocale, which turns the language setting and the system tag into an interface
// locale; localeDirection and the translator's layout direction; and textDirection, which reads a
// user text's direction from its letters and falls back to a given direction when it has none.
TEST(Locale, ResolvesTheInterfaceLanguage)
{
    const struct {
        const char *setting;
        const char *systemTag;
        const char *locale;
    } cases[] = {
        {"auto", "ru_RU", "ru"}, {"auto", "pt-BR", "en"}, {"auto", "he-IL", "he"}, {"auto", "HE", "he"},
        {"auto", "", "en"},      {"auto", "en_US", "en"}, {"he", "ru_RU", "he"},   {"ru", "", "ru"},
    };
    // "auto" takes the system tag's language in any case and with '_' or '-'. Portuguese, for
    // which no table is tested, and an empty tag fall back to en. An explicit setting wins over
    // the tag.
    for (const auto &c : cases) {
        EXPECT_EQ(resolveLocale(QString::fromUtf8(c.setting), QString::fromUtf8(c.systemTag)),
                  QString::fromUtf8(c.locale))
            << c.setting << " " << c.systemTag;
    }
}

TEST(Locale, HebrewRunsRightToLeftAndRussianLeftToRight)
{
    EXPECT_EQ(localeDirection(QStringLiteral("he")), Qt::RightToLeft);
    EXPECT_EQ(localeDirection(QStringLiteral("ru")), Qt::LeftToRight);
    EXPECT_EQ(Translator(QStringLiteral("he")).layoutDirection(), Qt::RightToLeft);
}

TEST(Locale, UserTextTakesItsDirectionFromItsContent)
{
    const struct {
        const char *text;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"Hello שלום", Qt::LeftToRight},   {"שלום world", Qt::RightToLeft},
        {"  42, «שלום»", Qt::RightToLeft}, {"Привет", Qt::LeftToRight},
        {"مرحبا", Qt::RightToLeft},        {"\xF0\x9D\x90\x80 math bold A", Qt::LeftToRight},
    };
    // The first strong letter decides: "Hello שלום" runs left to right, and "  42, «שלום»" runs
    // right to left because digits and punctuation are skipped.
    for (const auto &c : cases)
        EXPECT_EQ(textDirection(QString::fromUtf8(c.text), Qt::RightToLeft), c.direction) << c.text;
}

TEST(Locale, UserTextWithoutLettersTakesTheFallbackDirection)
{
    EXPECT_EQ(textDirection(QStringLiteral("123 !?"), Qt::RightToLeft), Qt::RightToLeft);
    // Without a fallback argument, a text with no letters runs left to right.
    EXPECT_EQ(textDirection(QStringLiteral("123 !?")), Qt::LeftToRight);
}
