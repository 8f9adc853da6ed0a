#pragma once
// The main window's diagnostic log: the last lines in memory, each stamped
// with the UTC time of day.

#include <QDateTime>
#include <QStringList>

namespace orvik::ui {

class DiagnosticLog {
public:
    static constexpr qsizetype kLimit = 40;

    // Adds "[12:34:56.789] text"; the oldest line goes beyond the limit.
    void append(const QString &text, const QDateTime &at = QDateTime::currentDateTimeUtc());
    const QStringList &lines() const { return lines_; }

private:
    QStringList lines_;
};

}  // namespace orvik::ui
