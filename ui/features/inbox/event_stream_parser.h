#pragma once
// A reader of the server-sent event format: bytes in, whole events out.
// Lines end in CR, LF or CR LF; lines starting with ":" are comments; each
// line is a field ("event", "data", "id", "retry") with an optional value
// after the first ":" (one leading space dropped); a blank line ends the
// event. Data lines join with line feeds, an event without data is never
// dispatched, and what is left unfinished when the stream ends is dropped.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::ui {

struct StreamEvent {
    QString type;  // "message" when the event named none
    QString data;
    QString lastEventId;

    bool operator==(const StreamEvent &) const = default;
};

class EventStreamParser {
public:
    // An unended line or an event's data may not grow past this: a peer
    // that streams without ever ending a line is cut off, not buffered.
    static constexpr qsizetype kMaxPending = 1024 * 1024;

    // The events the bytes complete, in order; an error once the limit above
    // is passed (the parser is then spent).
    std::expected<QList<StreamEvent>, QString> feed(QByteArrayView bytes);

    // The reconnection time the stream asked for, in milliseconds.
    std::optional<qint64> retryMs() const { return retryMs_; }
    const QString &lastEventId() const { return lastEventId_; }

private:
    void takeLine(QByteArrayView line, QList<StreamEvent> &events);
    void dispatch(QList<StreamEvent> &events);

    QByteArray line_;
    bool started_ = false;  // the byte-order mark is looked for only once
    bool afterCr_ = false;  // a line feed right after a carriage return ends nothing
    bool failed_ = false;
    QString type_;
    QString data_;
    bool hasData_ = false;
    QString idBuffer_;
    QString lastEventId_;
    std::optional<qint64> retryMs_;
};

}  // namespace orvik::ui
