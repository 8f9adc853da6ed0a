// The three string tables: every key translated, in its script, with the
// same placeholders.

#include "ui/i18n/string_tables.h"

#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace orvik::ui::i18n;

namespace {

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

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\{[a-z]+\})"));
    QSet<QString> found;
    for (const auto &match : pattern.globalMatch(text))
        found.insert(match.captured());
    return found;
}

bool hasScript(const QString &text, QChar::Script script)
{
    return std::ranges::any_of(text, [script](QChar c) { return c.script() == script; });
}

}  // namespace

TEST(StringTables, HebrewAndRussianTranslateEveryEnglishKey)
{
    const auto en = toMap(englishTable().texts);
    static const QRegularExpression keyShape(QStringLiteral(R"(^[a-z0-9_]+(\.[a-z0-9_]+)+$)"));
    // Texts that are data rather than prose: examples and defaults the user
    // types or keeps in English.
    const QSet<QString> sameInEveryLanguage{"settings.language.output_placeholder", "slip.auth.email_placeholder",
                                            "slip.auth.device_placeholder", "settings.summary.about"};
    for (const auto &[name, table, script] : {std::tuple{"he", hebrewTable(), QChar::Script_Hebrew},
                                              std::tuple{"ru", russianTable(), QChar::Script_Cyrillic}}) {
        const auto translated = toMap(table.texts);
        EXPECT_EQ(translated.keys(), en.keys()) << name;
        for (auto it = en.cbegin(); it != en.cend(); ++it) {
            const QString text = translated.value(it.key());
            EXPECT_TRUE(keyShape.match(it.key()).hasMatch()) << it.key().toStdString();
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
            EXPECT_FALSE(text.trimmed().isEmpty()) << name << " " << it.key().toStdString();
            EXPECT_EQ(placeholders(text), placeholders(it.value())) << name << " " << it.key().toStdString();
            if (!sameInEveryLanguage.contains(it.key()) && hasScript(it.value(), QChar::Script_Latin)) {
                EXPECT_TRUE(hasScript(text, script)) << name << " untranslated: " << it.key().toStdString();
            }
        }
        EXPECT_EQ(toMap(table.linuxTexts).keys(), toMap(englishTable().linuxTexts).keys()) << name;
    }
}
