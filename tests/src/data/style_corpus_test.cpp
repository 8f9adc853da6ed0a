// Style-corpus status: strict reading of the record and the file commands.

#include "src/data/style_corpus.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>

using namespace orvik;
using namespace orvik::native;

namespace {

// The default record: zero messages and every text member null.
const StyleCorpusStatus kEmpty;

// Missing members fall back to the defaults and unknown ones are skipped, even when repeated or
// nested. 4294967295, the largest unsigned 32-bit value, is accepted.
TEST(StyleCorpusParse, AcceptsTheRecordWithAnyMemberMissingAndIgnoresOthers)
{
    const struct {
        const char *text;
        StyleCorpusStatus expected;
    } cases[] = {
        {"{}", kEmpty},
        {R"({"indexed_messages":12})", {12, {}, {}, {}}},
        {R"({"indexed_messages":0,"last_synced_at":null,"provider":null,"connected_account":null})", kEmpty},
        {R"( {"provider":"mail","connected_account":"zo\u00eb@example.com","last_synced_at":"2024-05-01T10:00:00Z",
              "indexed_messages":4294967295} )",
         {4294967295u, QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("mail"),
          QString::fromUtf8("zoë@example.com")}},
        // Unknown members, even repeated or nested, are none of our business.
        {R"({"indexed_messages":3,"extra":1,"extra":[{"provider":1,"provider":2}],"v":{"indexed_messages":-1}})",
         {3, {}, {}, {}}},
    };
    for (const auto &c : cases) {
        auto status = parse_style_corpus_status(c.text);
        ASSERT_TRUE(status) << c.text << ": " << status.error().toStdString();
        EXPECT_EQ(*status, c.expected) << c.text;
    }
}

TEST(StyleCorpusParse, RefusesWhatIsNotExactlyTheRecord)
{
    const struct {
        const char *text;
        const char *description;
    } cases[] = {
        {R"({"indexed_messages":-1})", "`indexed_messages` must not be negative: -1"},
        {R"({"indexed_messages":"12"})", "`indexed_messages` must be an unsigned 32-bit integer, found string"},
        {R"({"indexed_messages":12.0})",
         "`indexed_messages` must be an unsigned 32-bit integer, found a fractional number"},
        {R"({"indexed_messages":null})", "`indexed_messages` must be an unsigned 32-bit integer, found null"},
        {R"({"indexed_messages":4294967296})",
         "`indexed_messages` is too large for an unsigned 32-bit integer: 4294967296"},
        {R"({"provider":7})", "`provider` must be a text or null, found an integer"},
        {R"({"last_synced_at":{}})", "`last_synced_at` must be a text or null, found object"},
        {R"({"connected_account":false})", "`connected_account` must be a text or null, found boolean"},
        {R"({"provider":"a","provider":"b"})", "duplicate member `provider`"},
        {R"({"indexed_messages":1,"indexed_messages":1})", "duplicate member `indexed_messages`"},
        {"[]", "expected a JSON object, found array"},
        {"null", "expected a JSON object, found null"},
    };
    for (const auto &c : cases) {
        auto status = parse_style_corpus_status(c.text);
        ASSERT_FALSE(status) << c.text;
        EXPECT_EQ(status.error(), QString::fromUtf8(c.description)) << c.text;
    }
    // Input that is not JSON fails: empty text, an unclosed object, a trailing comma, and two
    // values in a row.
    for (const char *not_json : {"", "{", "{\"indexed_messages\":1,}", "{} {}"})
        EXPECT_FALSE(parse_style_corpus_status(not_json)) << not_json;
}

class StyleCorpusFileTest : public test::DataDirTest {
protected:
    QString file() const { return app_file(QStringLiteral("style_corpus_status.json")); }
};

// A missing file reads as the empty record. Forget treats it as already done and creates nothing.
TEST_F(StyleCorpusFileTest, WithoutAFileTheStatusIsEmptyAndForgettingSucceeds)
{
    auto status = style_corpus_status();
    ASSERT_TRUE(status) << status.error().toStdString();
    EXPECT_EQ(*status, kEmpty);
    ASSERT_TRUE(style_corpus_forget());
    EXPECT_FALSE(QFileInfo::exists(file()));
}

// The unknown "future" member is dropped. to_json writes every member, with null for the missing
// texts.
TEST_F(StyleCorpusFileTest, StatusReadsTheFile)
{
    write_file(file(), R"({"indexed_messages":12,"provider":"mail","future":true})");
    auto status = style_corpus_status();
    ASSERT_TRUE(status) << status.error().toStdString();
    EXPECT_EQ(to_json(*status), (QJsonObject{{"indexed_messages", 12},
                                             {"last_synced_at", QJsonValue::Null},
                                             {"provider", "mail"},
                                             {"connected_account", QJsonValue::Null}}));
}

TEST_F(StyleCorpusFileTest, ForgetRemovesTheFile)
{
    write_file(file(), R"({"indexed_messages":12})");
    ASSERT_TRUE(style_corpus_forget());
    EXPECT_FALSE(QFileInfo::exists(file()));
    // The fallback holds one message, so a read error after forgetting could not pass as the empty
    // record.
    EXPECT_EQ(style_corpus_status().value_or(StyleCorpusStatus{1}), kEmpty);
}

// Invalid UTF-8 fails while reading, before any parsing. An empty file reaches the parser and
// fails there, so only the prefix is compared.
TEST_F(StyleCorpusFileTest, ABrokenFileIsReportedNotGuessedAt)
{
    const struct {
        QByteArray content;
        const char *error;
    } cases[] = {
        {"{\"provider\":\"\xff\"}", "style-corpus status read failed: the file is not valid UTF-8"},
        {"{\"indexed_messages\":-1}", "style-corpus status parse failed: `indexed_messages` must not be negative: -1"},
        {"", "style-corpus status parse failed: "},
    };
    for (const auto &c : cases) {
        write_file(file(), c.content);
        auto status = style_corpus_status();
        ASSERT_FALSE(status) << c.error;
        EXPECT_TRUE(status.error().startsWith(QString::fromUtf8(c.error))) << status.error().toStdString();
    }
}

// A folder with content at the file path makes both commands fail, and forget must not delete the
// folder or what it holds.
TEST_F(StyleCorpusFileTest, AFolderWhereTheFileShouldBeCanBeNeitherReadNorDeleted)
{
    write_file(file() + "/inside", "x");
    auto status = style_corpus_status();
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().startsWith("style-corpus status read failed: ")) << status.error().toStdString();
    auto forgotten = style_corpus_forget();
    ASSERT_FALSE(forgotten);
    EXPECT_TRUE(forgotten.error().startsWith("style-corpus forget failed: ")) << forgotten.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file() + "/inside"));
}

}  // namespace
