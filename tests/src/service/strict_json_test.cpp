// The strict JSON reader that every service reply goes through.

#include "src/service/strict_json.h"
#include "src/service/transcription_reply.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace orvik::native;

namespace {

// `depth` arrays or objects inside each other around a zero.
QByteArray nested(int depth, char open, char close)
{
    // For example, nested(3, '[', ']') gives "[[[0]]]": a depth of 3 around the zero.
    return QByteArray(depth, open) + '0' + QByteArray(depth, close);
}

QByteArray nested_objects(int depth)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    // For example, depth 2 gives {"a":{"a":0}}, so each level is an object with one member.
    return text + '0' + QByteArray(depth, '}');
}

}  // namespace

// A duplicate member is refused instead of keeping the first or last value. Nesting past 512 is
// refused, and 50'000 levels must produce the same error text rather than exhausting the stack.
TEST(StrictJson, RefusesWhatOrdinaryReadersWouldQuietlyAccept)
{
    const struct {
        QByteArray text;
        const char *error;
    } cases[] = {
        {R"({"text":"a","text":"b"})", "duplicate member `text`"},
        {nested(513, '[', ']'), "values nested deeper than 512 levels"},
        {nested_objects(513), "values nested deeper than 512 levels"},
        {nested(50'000, '[', ']'), "values nested deeper than 512 levels"},
    };
    for (const auto &c : cases) {
        const auto parsed = parse_json_strict(c.text);
        ASSERT_FALSE(parsed) << c.text.left(40).constData();
        EXPECT_EQ(parsed.error(), QString::fromUtf8(c.error));
    }
}

TEST(StrictJson, ReadsNestingUpToTheLimit)
{
    // Exactly 512 levels is the largest depth accepted; 513 fails in the test above.
    auto parsed = parse_json_strict(nested(512, '[', ']'));
    ASSERT_TRUE(parsed) << parsed.error().toStdString();
    int depth = 0;
    // Walks down through the first element of each array, counting the levels until it reaches the
    // zero.
    for (QJsonValue v = *parsed; v.isArray(); v = v.toArray().at(0))
        ++depth;
    EXPECT_EQ(depth, 512);
    EXPECT_TRUE(parse_json_strict(nested_objects(512)));
}

TEST(StrictJson, ADeeplyNestedServiceReplyIsAParseFailureNotACrash)
{
    HttpReply reply;
    reply.status = 200;
    // The deep value sits in a member the reader would otherwise not need. The whole body is still
    // parsed strictly, and the error carries the reply reader's prefix.
    reply.body = "{\"text\":\"hi\",\"timings\":" + nested_objects(50'000) + "}";
    const auto read = read_transcription_reply(reply, false);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(),
              QStringLiteral("Could not parse backend transcription response: values nested deeper than 512 levels"));
}
