/*
 * An incremental parser. feed() strips a leading byte-order mark once, then splits bytes into
 * lines, carrying an unended line and a trailing CR over to the next call. takeLine() applies each
 * field to the event being built, and dispatch() emits that event at a blank line. Once a limit is
 * passed, failed_ stays set and every later feed returns the error.
 */
#include "ui/features/inbox/event_stream_parser.h"

namespace orvik::ui {
namespace {

const QString kLimitError = QStringLiteral("event stream line or event too long");

bool allDigits(QByteArrayView value)
{
    if (value.isEmpty())
        return false;
    for (const char c : value)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

std::expected<QList<StreamEvent>, QString> EventStreamParser::feed(QByteArrayView bytes)
{
    QList<StreamEvent> events;
    if (failed_)
        return std::unexpected(kLimitError);
    if (!started_) {
        // The byte-order mark may arrive split across reads.
        const QByteArray head = line_ + bytes.first(std::min<qsizetype>(bytes.size(), 3)).toByteArray();
        static constexpr QByteArrayView kBom("\xEF\xBB\xBF");
        // Fewer than three bytes that could still be the start of the mark are kept in line_ until
        // more arrive. A lone first byte waits, and the rest of the mark arriving next is then
        // stripped.
        if (head.size() < 3 && kBom.startsWith(head)) {
            line_ = head;
            return events;
        }
        started_ = true;
        QByteArray all = line_ + bytes.toByteArray();
        line_.clear();
        if (all.startsWith(kBom))
            all.remove(0, 3);
        // Parses the whole buffered input again with started_ set, so this branch runs only once.
        return feed(all);
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        if (c == '\n' && afterCr_ && i == start && line_.isEmpty()) {
            // The second half of a CR LF that was split across reads.
            afterCr_ = false;
            start = i + 1;
            continue;
        }
        // When nothing is carried over, the line is passed as a view into bytes; a carried line_
        // is completed first and then taken.
        const QByteArrayView piece = bytes.sliced(start, i - start);
        if (line_.isEmpty()) {
            takeLine(piece, events);
        } else {
            line_ += piece;
            takeLine(line_, events);
            line_.clear();
        }
        afterCr_ = c == '\r';
        // A CR LF within one read ends a single line, with the LF skipped here. "a\r\n\r\n"
        // therefore gives two lines: "a" and an empty one.
        if (afterCr_ && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            afterCr_ = false;
            ++i;
        }
        start = i + 1;
        // Checked after each line, since data_ grows only as lines are taken.
        if (data_.size() > kMaxPending) {
            failed_ = true;
            return std::unexpected(kLimitError);
        }
    }
    if (start < bytes.size()) {
        afterCr_ = false;
        // An unended tail waits in line_ for the next read. afterCr_ is cleared because the last
        // byte was not a line end.
        line_ += bytes.sliced(start);
        if (line_.size() > kMaxPending) {
            failed_ = true;
            return std::unexpected(kLimitError);
        }
    }
    return events;
}

void EventStreamParser::takeLine(QByteArrayView line, QList<StreamEvent> &events)
{
    // An empty line ends the event being built.
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.front() == ':')
        return;  // a comment, such as a heartbeat
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    // A line without a colon is a field with an empty value: a bare "data" line adds an empty data
    // line.
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (field == "event") {
        type_ = QString::fromUtf8(value);
    } else if (field == "data") {
        data_ += QString::fromUtf8(value);
        data_ += u'\n';
        hasData_ = true;
    } else if (field == "id") {
        // An id containing a NUL is ignored, and the previous id stays.
        if (!value.contains('\0'))
            idBuffer_ = QString::fromUtf8(value);
    } else if (field == "retry") {
        // Twelve digits at most, so the value fits in qint64 without overflow; a sign, space or
        // other character leaves retryMs_ unchanged.
        if (allDigits(value) && value.size() <= 12)
            retryMs_ = value.toByteArray().toLongLong();
    }
    // Other fields are ignored.
}

void EventStreamParser::dispatch(QList<StreamEvent> &events)
{
    // The last event id updates even when no event is dispatched.
    lastEventId_ = idBuffer_;
    if (!hasData_) {
        type_.clear();
        return;
    }
    data_.chop(1);  // the line feed after the last data line
    // Lines "data: a", "data: b" and then a blank line give data "a\nb" with type "message".
    events.append({type_.isEmpty() ? QStringLiteral("message") : type_, data_, lastEventId_});
    type_.clear();
    data_.clear();
    hasData_ = false;
}

}  // namespace orvik::ui
