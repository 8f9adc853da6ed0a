// The three string tables, lookup with its fallbacks, the choice of the
// interface language and the direction of texts.

#include "ui/i18n/locale.h"
#include "ui/i18n/string_tables.h"
#include "ui/i18n/translator.h"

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
                                            "slip.auth.device_placeholder"};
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

TEST(Translator, LooksUpTheLanguageThenEnglishThenTheCallersText)
{
    const Translator he(QStringLiteral("he"));
    EXPECT_EQ(he.t(QStringLiteral("history.date.today")), QStringLiteral("היום"));
    EXPECT_EQ(Translator(QStringLiteral("ru")).t(QStringLiteral("history.date.today")), QStringLiteral("Сегодня"));
    EXPECT_EQ(Translator(QStringLiteral("fr")).t(QStringLiteral("history.date.today")), QStringLiteral("Today"));
    EXPECT_EQ(Translator(QStringLiteral("fr")).locale(), QStringLiteral("en"));
    EXPECT_EQ(he.t(QStringLiteral("no.such.key"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(he.t(QStringLiteral("no.such.key")), QString());

    // A key the Hebrew table lacks, or holds empty, reads the English text
    // even when the caller offers its own.
    constexpr StringEntry english[] = {{"a.missing", "English A"}, {"a.empty", "English B"}, {"a.none", ""}};
    constexpr StringEntry hebrew[] = {{"a.empty", ""}};
    const Translator partial(QStringLiteral("he"), LanguageTable{hebrew, {}}, LanguageTable{english, {}});
    EXPECT_EQ(partial.t(QStringLiteral("a.missing"), QStringLiteral("caller")), QStringLiteral("English A"));
    EXPECT_EQ(partial.t(QStringLiteral("a.empty"), QStringLiteral("caller")), QStringLiteral("English B"));
    EXPECT_EQ(partial.t(QStringLiteral("a.none"), QStringLiteral("caller")), QStringLiteral("caller"));
}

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
    http = fillTemplate(fillTemplate(http, QStringLiteral("{action}"), QStringLiteral("Transcription {status}")),
                        QStringLiteral("{status}"), QStringLiteral("418"));
    EXPECT_EQ(http, QStringLiteral("Transcription 418 failed ({status}). Please check your input and try again."));
    EXPECT_EQ(fillTemplate(QStringLiteral("no placeholder"), QStringLiteral("{value}"), QStringLiteral("x")),
              QStringLiteral("no placeholder"));
}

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
    for (const auto &c : cases) {
        EXPECT_EQ(resolveLocale(QString::fromUtf8(c.setting), QString::fromUtf8(c.systemTag)),
                  QString::fromUtf8(c.locale))
            << c.setting << " " << c.systemTag;
    }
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
    for (const auto &c : cases)
        EXPECT_EQ(textDirection(QString::fromUtf8(c.text), Qt::RightToLeft), c.direction) << c.text;
    EXPECT_EQ(textDirection(QStringLiteral("123 !?"), Qt::RightToLeft), Qt::RightToLeft);
    EXPECT_EQ(textDirection(QStringLiteral("123 !?")), Qt::LeftToRight);
}
