/*
 * Appends one stamped line per call and keeps the list to the newest kLimit lines.
 */
#include "ui/core/base/diagnostic_log.h"

namespace orvik::ui {

void DiagnosticLog::append(const QString &text, const QDateTime &at)
{
    // Only the UTC time of day is kept, so lines from different days carry no date.
    lines_.append(QStringLiteral("[%1] %2").arg(at.toUTC().time().toString(QStringLiteral("HH:mm:ss.zzz")), text));
    // With 40 lines already held, the 41st removes the first.
    while (lines_.size() > kLimit)
        lines_.removeFirst();
}

}  // namespace orvik::ui
