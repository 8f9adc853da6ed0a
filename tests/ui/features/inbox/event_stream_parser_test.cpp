// The event-stream format: fields, comments, line endings, multi-line data,
// the byte-order mark, ids, retry, and events that never end. Every case is
// also fed one byte at a time, which must change nothing.

#include "ui/features/inbox/event_stream_parser.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

struct Case {
    const char *name;
    QByteArray stream;
    QList<StreamEvent> events;
    std::optional<qint64> retry = std::nullopt;
};

// Feeds the whole stream in one call. A failed feed fails the test and yields an empty list, so
// the event comparison fails as well.
QList<StreamEvent> parseWhole(EventStreamParser &parser, const QByteArray &stream)
{
    auto events = parser.feed(stream);
    EXPECT_TRUE(events.has_value());
    return events.value_or(QList<StreamEvent>{});
}

// Feeds one-byte slices and joins the events from each call. A line end split across two feeds, as
// "\r" then "\n", must still count as one line end; otherwise the CR/CRLF row would yield extra
// events here.
QList<StreamEvent> parseByteByByte(EventStreamParser &parser, const QByteArray &stream)
{
    QList<StreamEvent> events;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        auto some = parser.feed(QByteArrayView(stream).sliced(i, 1));
        EXPECT_TRUE(some.has_value());
        if (some)
            events += *some;
    }
    return events;
}

// Builds an expected event in the order type, data, id; an empty id is what the parser reports
// when no id is in force.
StreamEvent ev(const char *type, const QString &data, const char *id = "")
{
    return {QString::fromUtf8(type), data, QString::fromUtf8(id)};
}

}  // namespace

TEST(EventStreamParser, ReadsTheFormatWhateverTheReadsBoundaries)
{
    // Worked row: "data: one\ndata:two\ndata\n\n" gives the values "one", "two" and "", joined
    // with line feeds into "one\ntwo\n". In the retry row the three blank lines dispatch nothing,
    // since none follows data. Only "1500" is all digits, so the retry value stays 1500 after
    // "12x" and "-3" are ignored. In the NUL row the second id is ignored, so id 1 carries on to
    // event b. With the mark twice, only the first copy is dropped; the second stays at the front
    // of the field name, so no data field is seen.
    const QList<Case> cases = {
        {"typed event", "event: inbox\ndata: {\"a\":1}\n\n", {ev("inbox", "{\"a\":1}")}},
        {"untyped event is a message", "data: hi\n\n", {ev("message", "hi")}},
        {"data lines join with line feeds", "data: one\ndata:two\ndata\n\n", {ev("message", "one\ntwo\n")}},
        {"only one leading space is dropped", "data:  two spaces\n\n", {ev("message", " two spaces")}},
        {"value after the first colon only", "data: a: b\n\n", {ev("message", "a: b")}},
        {"comments and heartbeats are skipped", ": connected\n\n: heartbeat\n\ndata: x\n\n", {ev("message", "x")}},
        {"CR and CRLF end lines too", "event: inbox\rdata: a\r\ndata: b\r\r\n", {ev("inbox", "a\nb")}},
        {"an event without data is not dispatched, and its type is forgotten",
         "event: inbox\n\ndata: later\n\n",
         {ev("message", "later")}},
        {"unknown fields are ignored", "foo: bar\ndata: x\nbaz\n\n", {ev("message", "x")}},
        {"an unfinished event is not dispatched", "data: a\n\ndata: never ended\n", {ev("message", "a")}},
        {"the byte-order mark is dropped once",
         "\xEF\xBB\xBF"
         "data: a\n\n",
         {ev("message", "a")}},
        {"a field named after the mark is no field",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "data: a\n\n",
         {}},
        {"ids carry over to later events",
         "id: 7\ndata: a\n\ndata: b\n\nid\ndata: c\n\n",
         {ev("message", "a", "7"), ev("message", "b", "7"), ev("message", "c", "")}},
        {"an id holding NUL is ignored",
         QByteArray("id: 1\ndata: a\n\nid: 2") + '\0' + "x\ndata: b\n\n",
         {ev("message", "a", "1"), ev("message", "b", "1")}},
        {"retry takes digits only", "retry: 1500\n\nretry: 12x\n\nretry: -3\n\n", {}, 1500},
        {"utf-8 text survives", "data: שלום мир\n\n", {ev("message", QStringLiteral("שלום мир"))}},
        {"an empty data line is an empty event", "data\n\n", {ev("message", "")}},
    };
    // Every case gets two fresh parsers, so no id, retry or partial line from one case leaks into
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EventStreamParser whole, bytewise;
        EXPECT_EQ(parseWhole(whole, c.stream), c.events);
        EXPECT_EQ(parseByteByByte(bytewise, c.stream), c.events);
        // The retry value is checked on both parsers, so byte-by-byte feeding must also keep a
        // retry read from a line built up across many calls.
        EXPECT_EQ(whole.retryMs(), c.retry);
        EXPECT_EQ(bytewise.retryMs(), c.retry);
    }
}

// Twenty 64 KiB chunks make about 1.3 MB in one line with no line end. The loop stops at the first
// failed feed, and the test needs one failure before the twentieth chunk is through.
TEST(EventStreamParser, ALineThatNeverEndsIsCutOffNotKept)
{
    EventStreamParser parser;
    const QByteArray chunk(64 * 1024, 'x');
    bool failed = false;
    for (int i = 0; i < 20 && !failed; ++i)
        failed = !parser.feed(i == 0 ? QByteArray("data: ") + chunk : chunk).has_value();
    EXPECT_TRUE(failed);
    // Once a feed has failed, even a complete blank line fails, so the parser never resumes
    // mid-stream after an overflow.
    EXPECT_FALSE(parser.feed("\n\n").has_value()) << "a spent parser stays spent";

    // Many short data lines that add up to too much fail the same way.
    EventStreamParser lines;
    // Each line is "data: " plus 1000 bytes plus a line feed. Eleven hundred lines join to about
    // 1.1 MB of data with no blank line to dispatch it, so the total data in one event is capped,
    // not just each line.
    QByteArray many;
    for (int i = 0; i < 1100; ++i)
        many += "data: " + QByteArray(1000, 'y') + '\n';
    EXPECT_FALSE(lines.feed(many).has_value());
}
