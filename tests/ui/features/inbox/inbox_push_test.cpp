// Which inbox messages are pushes: the rules on type, text and metadata.

#include "ui/features/inbox/inbox_push.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

// A push needs type "inbox.push", non-blank string text, and a metadata object with string
// source_device, lang and received_at. Keys outside these, such as "id" and "extra", are ignored.
TEST(InboxPush, OnlyAWellFormedPushIsRead)
{
    const QString meta = QStringLiteral(
        R"("metadata":{"source_device":"Pixel","lang":"he","received_at":"2026-12-16T09:00:00Z","extra":1})");
    const auto read = readInboxPush(R"({"type":"inbox.push","text":"Buy milk","id":"x",)" + meta + "}");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (InboxPush{"Buy milk", "Pixel", "he", "2026-12-16T09:00:00Z"}));

    // An empty source_device is still a valid push and reads as an empty string.
    const auto anonymous = readInboxPush(
        R"({"type":"inbox.push","text":"x","metadata":{"source_device":"","lang":"en","received_at":"t"}})");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->sourceDevice, QString());

    // Each input breaks one rule: not JSON, a JSON array, empty input, a wrong or missing type,
    // empty or whitespace-only or non-string text, no metadata, metadata without lang, a
    // non-string received_at, or a missing source_device.
    for (const QString &data : {
             QStringLiteral("not json"),
             QStringLiteral("[1,2]"),
             QStringLiteral(""),
             R"({"type":"inbox.other","text":"x",)" + meta + "}",
             R"({"text":"x",)" + meta + "}",
             R"({"type":"inbox.push","text":"",)" + meta + "}",
             R"({"type":"inbox.push","text":"  \n",)" + meta + "}",
             R"({"type":"inbox.push","text":5,)" + meta + "}",
             QStringLiteral(R"({"type":"inbox.push","text":"x"})"),
             QStringLiteral(R"({"type":"inbox.push","text":"x","metadata":{"source_device":"P","received_at":"t"}})"),
             QStringLiteral(
                 R"({"type":"inbox.push","text":"x","metadata":{"source_device":"P","lang":"en","received_at":7}})"),
             QStringLiteral(R"({"type":"inbox.push","text":"x","metadata":{"lang":"en","received_at":"t"}})"),
         })
        EXPECT_FALSE(readInboxPush(data)) << data.toStdString();
}
