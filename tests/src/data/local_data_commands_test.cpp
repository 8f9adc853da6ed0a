// The six local-data commands as the user interface and orvik-cli reach
// them: through the bridge of a whole native layer.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/src/data/data_dir_fixture.h"
#include "tests/support/bridge_helpers.h"

#include <QJsonArray>

using namespace orvik;
using orvik::test::invoke_and_wait;

namespace {

// Each test gets a whole native layer over its own temporary data directory, so the commands hit
// real files and start from nothing.
class LocalDataCommandsTest : public test::DataDirTest {
protected:
    native::NativeLayer layer{std::make_unique<platform::FakeClipboard>()};

    bridge::Result invoke(const char *name, const QJsonObject &args = {})
    {
        // Every command goes by name through the layer's bridge, the same route the interface
        // takes, and comes back as a bridge::Result.
        return invoke_and_wait(layer.bridge(), QString::fromLatin1(name), args);
    }
};

// No recorder is wired here, so start fails, yet it still prepares a meeting folder. Status then
// reads "error", stop refuses, and list_meetings shows that single folder, whose id equals the
// status's startedAt.
TEST_F(LocalDataCommandsTest, TheMeetingCommandsAnswerThroughTheBridge)
{
    auto started = invoke("start_meeting_capture");
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().startsWith("Meeting capture is not yet wired on this platform."));
    auto status = invoke("meeting_capture_status");
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["state"], "error");
    EXPECT_EQ(invoke("stop_meeting_capture").error(), QStringLiteral("Meeting capture is not running."));
    auto meetings = invoke("list_meetings");
    ASSERT_TRUE(meetings) << meetings.error().toStdString();
    ASSERT_EQ(meetings->toArray().size(), 1);
    EXPECT_EQ(meetings->toArray()[0].toObject()["id"], (*status)["startedAt"]);
}

// A fresh data directory has no status record, so every field is zero or null. Forget answers null
// even though there is nothing to remove.
TEST_F(LocalDataCommandsTest, TheStyleCorpusCommandsAnswerThroughTheBridge)
{
    auto corpus = invoke("style_corpus_status");
    ASSERT_TRUE(corpus) << corpus.error().toStdString();
    EXPECT_EQ(*corpus, (QJsonObject{{"indexed_messages", 0},
                                    {"last_synced_at", QJsonValue::Null},
                                    {"provider", QJsonValue::Null},
                                    {"connected_account", QJsonValue::Null}}));
    auto forgotten = invoke("style_corpus_forget");
    ASSERT_TRUE(forgotten) << forgotten.error().toStdString();
    EXPECT_EQ(*forgotten, QJsonValue(QJsonValue::Null));
}

// With no profile on disk the export seals the empty one: 34 header bytes + 30 JSON bytes + 16 tag
// bytes = 80. Importing it writes exactly that JSON.
TEST_F(LocalDataCommandsTest, TheSpeakerMemoryCommandsAnswerThroughTheBridge)
{
    const QJsonObject passphrase{{"passphrase", "eight chars"}};
    auto blob = invoke("speaker_memory_export", passphrase);
    ASSERT_TRUE(blob) << blob.error().toStdString();
    EXPECT_EQ((*blob)["byteLength"], 80);
    auto imported = invoke("speaker_memory_import",
                           {{"blobBase64", (*blob)["bytesBase64"]}, {"passphrase", passphrase["passphrase"]}});
    ASSERT_TRUE(imported) << imported.error().toStdString();
    EXPECT_EQ(*imported, QJsonValue(QJsonValue::Null));
    EXPECT_EQ(read_file(app_file("speaker_memory.json")), R"({"enabled":false,"entries":[]})");
}

// The blob is exported before the directory is blocked, so the import case has a valid blob. After
// block_data_dir, all six commands must fail on the data directory before anything else.
TEST_F(LocalDataCommandsTest, ADataDirectoryThatCannotBeCreatedIsReportedByEveryCommandThatNeedsIt)
{
    auto blob = invoke("speaker_memory_export", {{"passphrase", "eight chars"}});
    ASSERT_TRUE(blob) << blob.error().toStdString();
    block_data_dir();

    const struct {
        const char *command;
        QJsonObject args;
    } cases[] = {
        {"start_meeting_capture", {}},
        {"list_meetings", {}},
        {"speaker_memory_export", {{"passphrase", "eight chars"}}},
        {"speaker_memory_import", {{"blobBase64", (*blob)["bytesBase64"]}, {"passphrase", "eight chars"}}},
        {"style_corpus_status", {}},
        {"style_corpus_forget", {}},
    };
    for (const auto &c : cases) {
        auto result = invoke(c.command, c.args);
        ASSERT_FALSE(result) << c.command;
        EXPECT_TRUE(result.error().startsWith("could not create app data dir: ")) << result.error().toStdString();
    }
}

}  // namespace
