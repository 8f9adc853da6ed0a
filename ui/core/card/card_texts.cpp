/*
 * Builds card and History strings from Translator lookups. Times are parsed by readIsoTime, then
 * bucketed into minutes, hours or days and looked up as plural forms under a key prefix chosen by
 * TimeWords. Mode and language names come from fixed code lists and tables, with translator keys
 * and languageEnglishLabel as fallbacks. metaLine and audioDiscardedNote fill translated templates
 * with those pieces.
 */
#include "ui/core/card/card_texts.h"

#include "ui/core/base/languages.h"
#include "ui/core/dictation/delivery.h"

#include <array>

namespace orvik::ui {
namespace {
// A language code with its name written in that language, as UTF-16 so non-Latin scripts need no
// conversion table.
struct OwnName {
    QLatin1StringView code;
    const char16_t *name;
};

// Codes missing from this table fall through to languageEnglishLabel in languageOwnName.
constexpr std::array<OwnName, 9> kOwnNames{{
    {QLatin1StringView("en"), u"English"},
    {QLatin1StringView("fr"), u"Français"},
    {QLatin1StringView("es"), u"Español"},
    {QLatin1StringView("de"), u"Deutsch"},
    {QLatin1StringView("he"), u"עברית"},
    {QLatin1StringView("ru"), u"Русский"},
    {QLatin1StringView("zh"), u"中文"},
    {QLatin1StringView("ja"), u"日本語"},
    {QLatin1StringView("pt"), u"Português"},
}};

// Seconds per unit; they are both the bucket limits and the divisors in countedTime.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

// Key prefix for the chosen screen; for example "slip.time." + "just_now" gives the card's key.
QLatin1StringView timeTable(TimeWords words)
{
    return words == TimeWords::History ? QLatin1StringView("history.time.") : QLatin1StringView("slip.time.");
}

// The text of `word` ("just_now", "ago_template", ...) among `words`.
QString timeWord(const i18n::Translator &texts, TimeWords words, QLatin1StringView word)
{
    return texts.t(timeTable(words) + QString(word));
}

// "5m", "5 דקות", "5 минут" (`ago` false), or "5m ago", "לפני 5 דקות",
// "5 минут назад": the counted unit in the form its number takes.
QString countedTime(qint64 seconds, const i18n::Translator &texts, TimeWords words, bool ago)
{
    // Integer division truncates. For example, 5400 s is at least kHour but under kDay, so it
    // gives 1 "hours", and 200000 s gives 2 "days".
    qint64 count = 0;
    QString unit;
    if (seconds < kHour) {
        count = seconds / kMinute;
        unit = QStringLiteral("minutes");
    } else if (seconds < kDay) {
        count = seconds / kHour;
        unit = QStringLiteral("hours");
    } else {
        count = seconds / kDay;
        unit = QStringLiteral("days");
    }
    // The key is prefix + unit, plus "_ago" when asked, for example "history.time.minutes_ago",
    // and the count goes along for the plural form.
    return texts.plural(timeTable(words) + unit + (ago ? QStringLiteral("_ago") : QString()), count);
}

}  // namespace

std::optional<QDateTime> readIsoTime(const QString &isoTime)
{
    // Blank or whitespace-only input is nothing. Otherwise the trimmed text is parsed as ISO 8601
    // with optional milliseconds, and a failed parse is nothing too.
    if (isoTime.trimmed().isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(isoTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString relativeTimeValue(qint64 seconds, const i18n::Translator &texts, TimeWords words)
{
    // A negative value, meaning a time later than now, is clamped to 0 and so reads "just now".
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < kMinute)
        return timeWord(texts, words, QLatin1StringView("just_now"));
    return countedTime(seconds, texts, words, false);
}

std::optional<QString> relativeTimeAgo(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts,
                                       TimeWords words)
{
    const auto time = readIsoTime(isoTime);
    if (!time)
        return std::nullopt;
    // secsTo is negative when the time lies after now. That is below kMinute, so it too reads
    // "just now" without a clamp.
    const qint64 seconds = time->secsTo(now);
    if (seconds < kMinute)
        return timeWord(texts, words, QLatin1StringView("just_now"));
    return countedTime(seconds, texts, words, true);
}

QString relativeTimeShort(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts)
{
    const auto time = readIsoTime(isoTime);
    // Always told in the card's words, since the default TimeWords is used.
    return time ? relativeTimeValue(time->secsTo(now), texts) : QStringLiteral("—");
}

QString modeLabel(const QString &mode, const i18n::Translator &texts)
{
    // Matches the three codes dictationModes() returns; anything else falls to "—".
    if (mode == QLatin1StringView("transcribe_only"))
        return texts.t(QStringLiteral("settings.language.mode_exact_label"));
    if (mode == QLatin1StringView("clean"))
        return texts.t(QStringLiteral("settings.language.mode_clean_label"));
    if (mode == QLatin1StringView("translate"))
        return texts.t(QStringLiteral("settings.language.mode_translate_label"));
    return QStringLiteral("—");
}

QStringList dictationModes()
{
    return {QStringLiteral("transcribe_only"), QStringLiteral("clean"), QStringLiteral("translate")};
}

QStringList pickerLanguageCodes()
{
    return {QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("fr"),
            QStringLiteral("es"),   QStringLiteral("de"), QStringLiteral("he"),
            QStringLiteral("ru"),   QStringLiteral("zh"), QStringLiteral("ja")};
}

QString languageOwnName(const QString &code, const i18n::Translator &texts)
{
    // An empty code is treated the same as "auto".
    if (code == QLatin1StringView("auto") || code.isEmpty())
        return texts.t(QStringLiteral("slip.language.auto_detect"));
    for (const OwnName &entry : kOwnNames) {
        if (entry.code == code)
            return QString::fromUtf16(entry.name);
    }
    return languageEnglishLabel(code);
}

QString languageButtonText(const QString &code, const i18n::Translator &texts)
{
    if (code == QLatin1StringView("auto") || code.isEmpty())
        return texts.t(QStringLiteral("slip.language.auto"));
    return languageOwnName(code, texts);
}

QString spokenLanguagePlain(const QString &code, const i18n::Translator &texts)
{
    if (code == QLatin1StringView("auto") || code.isEmpty())
        return texts.t(QStringLiteral("slip.language.auto"));
    return languageName(code, texts);
}

QString languageName(const QString &code, const i18n::Translator &texts)
{
    // The key is "settings.summary.language." + code, with the English label passed as the second
    // argument for a code the tables do not name.
    return texts.t(QStringLiteral("settings.summary.language.") + code, languageEnglishLabel(code));
}

MetaLine metaLine(const QString &mode, const QString &outputLanguage, const std::optional<QString> &timeAgo,
                  const i18n::Translator &texts)
{
    MetaLine line;
    // The before part only carries the mode label; the language itself sits between before and
    // after.
    line.before = i18n::fillTemplate(texts.t(QStringLiteral("slip.meta.before")), QStringLiteral("{mode}"),
                                     modeLabel(mode, texts));
    // The output language is the user's own words: it keeps its direction.
    if (mode == QLatin1StringView("translate") && !outputLanguage.trimmed().isEmpty())
        line.after += i18n::fillTemplate(texts.t(QStringLiteral("slip.meta.output")), QStringLiteral("{language}"),
                                         texts.embedded(outputLanguage.trimmed()));
    // The time is appended after any output language, so the order is " → <output>" then ", <time>
    // ago".
    if (timeAgo)
        line.after += i18n::fillTemplate(texts.t(QStringLiteral("slip.meta.time")), QStringLiteral("{time}"), *timeAgo);
    return line;
}

std::optional<QString> audioDiscardedNote(const std::optional<QJsonObject> &receipt, const i18n::Translator &texts)
{
    // No note unless privacyInMemoryMs yields a value; the number is inserted as plain digits.
    const auto ms = privacyInMemoryMs(receipt);
    if (!ms)
        return std::nullopt;
    return i18n::fillTemplate(texts.t(QStringLiteral("slip.privacy.audio_discarded")), QStringLiteral("{value}"),
                              QString::number(*ms));
}

}  // namespace orvik::ui
