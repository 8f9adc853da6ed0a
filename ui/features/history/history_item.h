#pragma once
// One dictation the service kept in History, as the client holds it, and a
// page of them.

#include <QList>
#include <QString>

namespace orvik::ui {

struct HistoryItem {
    QString id;
    QString jobId;
    QString text;
    QString mode;  // "transcribe_only", "clean", "translate", or anything the service sends
    QString source;
    QString language;   // a language code, or "auto"
    QString createdAt;  // ISO 8601, as the service wrote it

    bool operator==(const HistoryItem &) const = default;
};

// Newest first; `nextCursor` is empty when nothing older is left.
struct HistoryPage {
    QList<HistoryItem> items;
    QString nextCursor;
};

}  // namespace orvik::ui
