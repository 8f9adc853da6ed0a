#pragma once
// How the Telegram panel writes what the service tells it: times in the
// interface language, and failures as one sentence.

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace orvik::ui {

// An ISO 8601 time from the service as `locale` writes a short date and
// time, in `zone` (this computer's when not valid); the text as received
// when it does not read as a time.
QString telegramTime(const QString &serviceTime, const QLocale &locale, const QTimeZone &zone = QTimeZone());

// `text` ending in exactly one full stop: a trailing ".", "!" or "?" (any
// run of them) gives way to it.
QString asOneSentence(const QString &text);

}  // namespace orvik::ui
