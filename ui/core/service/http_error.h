#pragma once
// What a failed call to the dictation service tells the user, by status.

#include "ui/i18n/translator.h"

#include <QString>
#include <QStringList>

namespace orvik::ui {

struct HttpError {
    int status = 0;
    QString message;  // localised
    bool retryable = false;

    bool operator==(const HttpError &) const = default;
};

// `action` names the operation ("Transcription", "Backend readiness check",
// "Transformation") in the texts of statuses without their own message.
HttpError httpError(int status, const QString &action, const i18n::Translator &texts);

// The English messages of the statuses that have their own text (401, 403,
// 413, 422, 429, 500, 502, 503).
const QStringList &httpErrorEnglishMessages();

}  // namespace orvik::ui
