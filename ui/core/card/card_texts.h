#pragma once
// Texts the main card composes from its state: relative times, mode labels,
// language names and the meta line around the language picker. The History
// view tells its times and modes with the same rules.

#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

// Whose words a relative time is told in: the card's ("slip.time.*") or the
// History list's ("history.time.*"). They read alike today, but each screen
// keeps its own so that a translator can word them apart.
enum class TimeWords { Card, History };

// An ISO 8601 time as the service or the session store wrote it; nothing
// when blank or unreadable.
std::optional<QDateTime> readIsoTime(const QString &isoTime);

// "just now", "5m", "3h", "2d" for a time `seconds` ago (negative counts as
// 0), each unit in the form its number takes in the interface language.
QString relativeTimeValue(qint64 seconds, const i18n::Translator &texts, TimeWords words = TimeWords::Card);

// The meta line's form: "{value} ago", except "just now" as it is; nothing
// when the time is unknown or invalid.
std::optional<QString> relativeTimeAgo(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts,
                                       TimeWords words = TimeWords::Card);

// The Earlier list's form: the value alone, "—" when unknown or invalid.
QString relativeTimeShort(const QString &isoTime, const QDateTime &now, const i18n::Translator &texts);

// "Exact", "Clean", "Translate"; "—" for an unknown mode.
QString modeLabel(const QString &mode, const i18n::Translator &texts);

// The three dictation modes in the order the footer offers them.
QStringList dictationModes();

// The languages of the picker and the first-run choice, in their order.
QStringList pickerLanguageCodes();

// A language by its own name ("Français", "עברית"); "auto" reads
// "Auto-detect" in the interface language.
QString languageOwnName(const QString &code, const i18n::Translator &texts);

// The picker button: "Auto" or the language's own name.
QString languageButtonText(const QString &code, const i18n::Translator &texts);

// A language's name in the interface language ("Hebrew", "עברית",
// "Иврит"); the English name for a code the tables do not name.
QString languageName(const QString &code, const i18n::Translator &texts);

// The spoken language as plain text while dictating: "Auto" or its name in
// the interface language.
QString spokenLanguagePlain(const QString &code, const i18n::Translator &texts);

// The parts of the meta line around the spoken language:
// "<mode>, " before it, and " → <output>" (translate mode with an output
// language) and ", <time> ago" (when given) after it.
struct MetaLine {
    QString before;
    QString after;
};
MetaLine metaLine(const QString &mode, const QString &outputLanguage, const std::optional<QString> &timeAgo,
                  const i18n::Translator &texts);

// "Audio discarded after <n> ms", when the service kept no audio and says
// how long it held it.
std::optional<QString> audioDiscardedNote(const std::optional<QJsonObject> &receipt, const i18n::Translator &texts);

}  // namespace orvik::ui
