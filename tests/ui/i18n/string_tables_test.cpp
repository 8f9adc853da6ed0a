// The three string tables: every key translated, in its script, with the
// same placeholders.

#include "ui/i18n/string_tables.h"

#include "ui/i18n/plural.h"
#include "ui/i18n/translator.h"

#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace orvik::ui::i18n;

namespace {

// Checks the English, Hebrew and Russian string tables against each other and the plural forms
// Translator produces. Entries become maps from text key to text. A key with '#' and a plural
// category is a counted text, and forms groups such keys by family. The first test requires
// matching key sets, each language's full set of plural categories, placeholders drawn from
// English, and translations written in their own script. The other tests check that
// Translator::plural picks the right form for sample counts.
QMap<QString, QString> toMap(std::span<const StringEntry> entries)
{
    QMap<QString, QString> map;
    for (const StringEntry &e : entries) {
        const QString key = QString::fromUtf8(e.key.data(), qsizetype(e.key.size()));
        EXPECT_FALSE(map.contains(key)) << "duplicate key " << key.toStdString();
        map.insert(key, QString::fromUtf8(e.text.data(), qsizetype(e.text.size())));
    }
    return map;
}

const QRegularExpression &placeholderPattern()
{
    // Placeholders are lowercase names in braces, such as {count}; the pattern is built once
    // because it is used for every text.
    static const QRegularExpression pattern(QStringLiteral(R"(\{[a-z_]+\})"));
    return pattern;
}

QSet<QString> placeholders(const QString &text)
{
    const QRegularExpression &pattern = placeholderPattern();
    QSet<QString> found;
    // A set, so a placeholder repeated in a text counts once and order does not matter.
    for (const auto &match : pattern.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// Whether the words of `text` (its placeholders left out) use `script`.
bool hasScript(const QString &text, QChar::Script script)
{
    // Placeholders are removed first, because their names would count as Latin letters.
    const QString words = QString(text).remove(placeholderPattern());
    return std::ranges::any_of(words, [script](QChar c) { return c.script() == script; });
}

}  // namespace

namespace {

// A counted text's key without its "#<category>", and the category; the
// key itself and nothing for a plain text.
std::pair<QString, QString> family(const QString &key)
{
    // Splits at the first '#': "privacy.receipts.words#few" gives "privacy.receipts.words" and
    // "few", and a key without '#' gives itself and an empty category.
    const qsizetype hash = key.indexOf(u'#');
    return hash < 0 ? std::pair{key, QString()} : std::pair{key.left(hash), key.mid(hash + 1)};
}

}  // namespace

TEST(StringTables, HebrewAndRussianTranslateEveryEnglishKey)
{
    const auto en = toMap(englishTable().texts);
    // At least two dot-separated lowercase segments, with an optional CLDR plural category after
    // '#'.
    static const QRegularExpression keyShape(
        QStringLiteral(R"(^[a-z0-9_]+(\.[a-z0-9_]+)+(#(zero|one|two|few|many|other))?$)"));
    // Texts that are data rather than prose: examples and defaults the user
    // types or keeps in English.
    const QSet<QString> sameInEveryLanguage{"settings.language.output_placeholder",
                                            "slip.auth.email_placeholder",
                                            "slip.auth.device_placeholder",
                                            "settings.summary.about",
                                            "update.banner.tag",
                                            "update.banner.progress",
                                            "apprules.pattern_placeholder",
                                            "apprules.suggests"};
    // Counted texts: every form a language's rules give, "{count}" at most
    // where English has it, and English with at least "#other".
    const auto forms = [](const QMap<QString, QString> &table) {
        QMap<QString, QMap<QString, QString>> families;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const auto [base, category] = family(it.key());
            if (!category.isEmpty())
                families[base].insert(category, it.value());
        }
        return families;
    };
    const auto englishForms = forms(en);
    // English counted texts need "other", because every translation's placeholders are compared
    // against that form.
    for (auto it = englishForms.cbegin(); it != englishForms.cend(); ++it)
        EXPECT_TRUE(it->contains(QStringLiteral("other"))) << it.key().toStdString();

    for (const auto &[name, table, script] : {std::tuple{"he", hebrewTable(), QChar::Script_Hebrew},
                                              std::tuple{"ru", russianTable(), QChar::Script_Cyrillic}}) {
        const auto translated = toMap(table.texts);
        const auto translatedForms = forms(translated);
        // Each language must have exactly the English families of counted texts.
        EXPECT_EQ(translatedForms.keys(), englishForms.keys()) << name;
        // Sorted so they compare with the sorted forms each family gives.
        QStringList categories = i18n::pluralCategories(QString::fromLatin1(name));
        categories.sort();
        for (auto it = translatedForms.cbegin(); it != translatedForms.cend(); ++it) {
            QStringList given = it->keys();
            given.sort();
            EXPECT_EQ(given, categories) << name << " " << it.key().toStdString();
            const QString english = englishForms.value(it.key()).value(QStringLiteral("other"));
            for (const QString &text : *it) {
                // A subset test, so a form may leave out {count} where the number is spelled as a
                // word, like the Hebrew "מילה אחת" below.
                EXPECT_TRUE(placeholders(english).contains(placeholders(text))) << name << " " << text.toStdString();
                EXPECT_TRUE(hasScript(text, script)) << name << " untranslated: " << text.toStdString();
            }
        }
        // Plain English texts: the key shape and a non-empty text, and then a translation for
        // each.
        for (auto it = en.cbegin(); it != en.cend(); ++it) {
            EXPECT_TRUE(keyShape.match(it.key()).hasMatch()) << it.key().toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
            if (!family(it.key()).second.isEmpty())
                continue;  // counted texts: above
            const QString text = translated.value(it.key());
            EXPECT_FALSE(text.trimmed().isEmpty()) << name << " " << it.key().toStdString();
            // A language that needs no word here says so explicitly.
            if (text == QLatin1StringView(kNoText))
                continue;
            EXPECT_EQ(placeholders(text), placeholders(it.value())) << name << " " << it.key().toStdString();
            // Only English texts with Latin letters must appear in the target script, apart from
            // the data texts listed above.
            if (!sameInEveryLanguage.contains(it.key()) && hasScript(it.value(), QChar::Script_Latin)) {
                EXPECT_TRUE(hasScript(text, script)) << name << " untranslated: " << it.key().toStdString();
            }
        }
        for (auto it = translated.cbegin(); it != translated.cend(); ++it) {
            EXPECT_TRUE(keyShape.match(it.key()).hasMatch()) << name << " " << it.key().toStdString();
            // A translation may not add a plain key; extra counted keys are already caught by the
            // family comparison.
            if (family(it.key()).second.isEmpty()) {
                EXPECT_TRUE(en.contains(it.key())) << name << " has a key English lacks: " << it.key().toStdString();
            }
        }
        // The Linux-only texts must have the same key sets in every language.
        EXPECT_EQ(toMap(table.linuxTexts).keys(), toMap(englishTable().linuxTexts).keys()) << name;
    }
}

TEST(StringTables, CountedTextsTakeTheFormOfTheirNumber)
{
    const struct {
        const char *locale;
        qint64 count;
        QString words;
    } cases[] = {
        {"en", 1, QStringLiteral("1 words")},  // the English text does not change with the number
        {"en", 2, QStringLiteral("2 words")},   {"ru", 0, QStringLiteral("0 слов")},
        {"ru", 1, QStringLiteral("1 слово")},   {"ru", 2, QStringLiteral("2 слова")},
        {"ru", 5, QStringLiteral("5 слов")},    {"ru", 11, QStringLiteral("11 слов")},
        {"ru", 21, QStringLiteral("21 слово")}, {"ru", 22, QStringLiteral("22 слова")},
        {"ru", 25, QStringLiteral("25 слов")},  {"he", 1, QStringLiteral("מילה אחת")},
        {"he", 2, QStringLiteral("שתי מילים")}, {"he", 3, QStringLiteral("3 מילים")},
        {"he", 11, QStringLiteral("11 מילים")},
    };
    for (const auto &c : cases) {
        const i18n::Translator texts(QString::fromLatin1(c.locale));
        // Russian picks its form from the last digits: 21 takes the form of 1, 22 that of 2, and
        // 11 and 25 that of 5.
        EXPECT_EQ(texts.plural(QStringLiteral("privacy.receipts.words"), c.count), c.words) << c.locale << c.count;
    }
    // English keeps its singular where it has one.
    const i18n::Translator english(QStringLiteral("en"));
    // The same key yields a singular for 1 and a plural for 3 in English.
    EXPECT_TRUE(
        english.plural(QStringLiteral("history.status.cleared"), 1).startsWith("Cleared 1 saved dictation from"));
    EXPECT_TRUE(
        english.plural(QStringLiteral("history.status.cleared"), 3).startsWith("Cleared 3 saved dictations from"));
}

TEST(StringTables, TimesAgoTakeTheFormOfTheirNumber)
{
    const struct {
        const char *locale;
        const char *key;
        qint64 count;
        QString text;
    } cases[] = {
        {"en", "slip.time.minutes_ago", 1, QStringLiteral("1m ago")},
        {"en", "history.time.days", 5, QStringLiteral("5d")},
        {"ru", "slip.time.minutes_ago", 0, QStringLiteral("0 минут назад")},
        {"ru", "slip.time.minutes_ago", 1, QStringLiteral("1 минуту назад")},
        {"ru", "slip.time.minutes_ago", 2, QStringLiteral("2 минуты назад")},
        {"ru", "slip.time.minutes_ago", 5, QStringLiteral("5 минут назад")},
        {"ru", "slip.time.minutes_ago", 11, QStringLiteral("11 минут назад")},
        {"ru", "slip.time.minutes_ago", 21, QStringLiteral("21 минуту назад")},
        {"ru", "slip.time.minutes_ago", 22, QStringLiteral("22 минуты назад")},
        {"ru", "slip.time.minutes_ago", 25, QStringLiteral("25 минут назад")},
        {"ru", "history.time.hours", 21, QStringLiteral("21 час")},
        {"ru", "history.time.days", 22, QStringLiteral("22 дня")},
        {"ru", "slip.time.days_ago", 11, QStringLiteral("11 дней назад")},
        {"he", "slip.time.minutes_ago", 1, QStringLiteral("לפני דקה")},
        {"he", "slip.time.minutes_ago", 2, QStringLiteral("לפני שתי דקות")},
        {"he", "slip.time.minutes_ago", 3, QStringLiteral("לפני 3 דקות")},
        {"he", "slip.time.minutes_ago", 11, QStringLiteral("לפני 11 דקות")},
        {"he", "history.time.hours_ago", 2, QStringLiteral("לפני שעתיים")},
        {"he", "slip.time.days", 2, QStringLiteral("יומיים")},
        {"he", "slip.time.days", 11, QStringLiteral("11 ימים")},
    };
    for (const auto &c : cases) {
        const i18n::Translator texts(QString::fromLatin1(c.locale));
        // Covers short and long time texts: Hebrew spells 1 and 2 as words, for example "לפני
        // דקה", while Russian follows its last-digit rule.
        EXPECT_EQ(texts.plural(QString::fromLatin1(c.key), c.count), c.text) << c.locale << " " << c.key << c.count;
    }
}
