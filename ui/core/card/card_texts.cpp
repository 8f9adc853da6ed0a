#include "ui/core/card/card_texts.h"

#include "ui/core/dictation/delivery.h"
#include "ui/core/base/languages.h"

#include <array>

namespace orvik::ui {
namespace {

using namespace Qt::StringLiterals;

struct OwnName {
    QLatin1StringView code;
    const char16_t *name;
};

constexpr std::array<OwnName, 9> kOwnNames{{
    {"en"_L1, u"English"},
    {"fr"_L1, u"Français"},
    {"es"_L1, u"Español"},
    {"de"_L1, u"Deutsch"},
    {"he"_L1, u"עברית"},
    {"ru"_L1, u"Русский"},
    {"zh"_L1, u"中文"},
    {"ja"_L1, u"日本語"},
    {"pt"_L1, u"Português"},
}};

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

std::optional<QDateTime> parseTime(const QString &isoTime)
{
    if (isoTime.trimmed().isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(isoTime.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

}  // namespace

QString relativeTimeValue(qint64 seconds, const i18n::Translator &texts)
{
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < kMinute)
        return texts.t(u"slip.time.just_now"_s);
    qint64 count = 0;
    QString unit;
    if (seconds < kHour) {
        count = seconds / kMinute;
        unit = texts.t(u"slip.time.minute_short"_s);
    } else if (seconds < kDay) {
        count = seconds / kHour;
        unit = texts.t(u"slip.time.hour_short"_s);
    } else {
        count = seconds / kDay;
        unit = texts.t(u"slip.time.day_short"_s);
    }
    // English abbreviations stick to the number ("5m"); the Hebrew and
    // Russian ones are words of their own ("5 ד׳", "5 м").
    const QString separator = texts.locale() == "en"_L1 ? QString() : u" "_s;
    return QString::number(count) + separator + unit;
}

std::optional<QString> relativeTimeAgo(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts)
{
    const auto time = parseTime(isoTime);
    if (!time)
        return std::nullopt;
    const qint64 seconds = time->secsTo(now);
    if (seconds < kMinute)
        return texts.t(u"slip.time.just_now"_s);
    return i18n::fillTemplate(texts.t(u"slip.time.ago_template"_s), u"{value}"_s, relativeTimeValue(seconds, texts));
}

QString relativeTimeShort(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts)
{
    const auto time = parseTime(isoTime);
    return time ? relativeTimeValue(time->secsTo(now), texts) : u"—"_s;
}

QString modeLabel(const QString &mode, const i18n::Translator &texts)
{
    if (mode == "transcribe_only"_L1)
        return texts.t(u"settings.language.mode_exact_label"_s);
    if (mode == "clean"_L1)
        return texts.t(u"settings.language.mode_clean_label"_s);
    if (mode == "translate"_L1)
        return texts.t(u"settings.language.mode_translate_label"_s);
    return u"—"_s;
}

QStringList dictationModes()
{
    return {u"transcribe_only"_s, u"clean"_s, u"translate"_s};
}

QStringList pickerLanguageCodes()
{
    return {u"auto"_s, u"en"_s, u"fr"_s, u"es"_s, u"de"_s, u"he"_s, u"ru"_s, u"zh"_s, u"ja"_s};
}

QString languageOwnName(const QString &code, const i18n::Translator &texts)
{
    if (code == "auto"_L1 || code.isEmpty())
        return texts.t(u"slip.language.auto_detect"_s);
    for (const OwnName &entry : kOwnNames) {
        if (entry.code == code)
            return QString::fromUtf16(entry.name);
    }
    return languageEnglishLabel(code);
}

QString languageButtonText(const QString &code, const i18n::Translator &texts)
{
    if (code == "auto"_L1 || code.isEmpty())
        return texts.t(u"slip.language.auto"_s);
    return languageOwnName(code, texts);
}

QString spokenLanguagePlain(const QString &code, const i18n::Translator &texts)
{
    if (code == "auto"_L1 || code.isEmpty())
        return texts.t(u"slip.language.auto"_s);
    return languageEnglishLabel(code);
}

MetaLine metaLine(const QString &mode, const QString &outputLanguage, const std::optional<QString> &timeAgo,
                  const i18n::Translator &texts)
{
    MetaLine line;
    line.before = modeLabel(mode, texts) + u", "_s;
    if (mode == "translate"_L1 && !outputLanguage.trimmed().isEmpty())
        line.after += u" → "_s + outputLanguage.trimmed();
    if (timeAgo)
        line.after += u", "_s + *timeAgo;
    return line;
}

std::optional<QString> audioDiscardedNote(const std::optional<QJsonObject> &receipt, const i18n::Translator &texts)
{
    const auto ms = privacyInMemoryMs(receipt);
    if (!ms)
        return std::nullopt;
    return i18n::fillTemplate(texts.t(u"slip.privacy.audio_discarded"_s), u"{value}"_s, QString::number(*ms));
}

}  // namespace orvik::ui
