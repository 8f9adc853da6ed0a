// Readiness, transcription upload, synced settings and rewrites over
// loopback, in the formats the desktop client reads.

#include "backend_fixture.h"
#include "readiness_check.h"
#include "test_audio.h"

#include <gtest/gtest.h>

namespace orvik::backend::testing {
namespace {

// Builds the multipart form the desktop client sends; the file part is named microphone.wav when
// its content type contains "wav", otherwise microphone.webm.
httplib::MultipartFormDataItems upload(const std::string &mode, const std::string &file,
                                       const std::string &content_type = "audio/wav")
{
    return {{"mode", mode, "", ""},
            {"target_language", "English", "", ""},
            {"source", "desktop", "", ""},
            {"file", file, content_type.find("wav") != std::string::npos ? "microphone.wav" : "microphone.webm",
             content_type}};
}

TEST(ReadyApi, ReportPassesTheClientsEvaluationInEveryEnvironment)
{
    // Both environments must give a report that the client's own readiness_problem check accepts
    // with an empty result.
    for (const char *environment : {"development", "production"}) {
        LocalBackend backend({.environment = environment});
        const Reply reply = backend.get("/ready");
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(readiness_problem(reply.json), "") << reply.body;
        EXPECT_EQ(reply.json["environment"], environment);
        // The 14-day retention is expected the same in both environments.
        EXPECT_EQ(reply.json["privacy"]["history_retention_days"], 14);
    }
}

TEST(TranscribeApi, ReplyCarriesTextReceiptAndTimings)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // A one-second tone, which the metering check further down expects to count as 1 used second.
    auto form = upload("transcribe_only", wav_file(tone(1.0), 16000));
    form.push_back({"store_history", "true", "", ""});
    const Reply reply = backend.post_form("/api/desktop/transcribe", form, token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto &r = reply.json;
    // These are the default words of the scripted recognizer that start() installs.
    EXPECT_EQ(r["text"], "um so this is a test");
    EXPECT_EQ(r["provider"], "scripted");
    EXPECT_EQ(r["warnings"], nlohmann::json::array());
    EXPECT_EQ(r["detected_language"], "en");

    const auto &receipt = r["privacy_receipt"];
    EXPECT_EQ(receipt["audio_retention_policy"], "none");
    for (const char *member : {"audio_received_at", "transcribed_at", "audio_discarded_at"})
        EXPECT_TRUE(receipt[member].is_string() && receipt[member].get<std::string>().ends_with("Z")) << member;
    EXPECT_TRUE(receipt["audio_in_memory_ms"].is_number());
    // The timestamps are compared as strings, relying on their shared format to sort in time
    // order; together with the next check they require received ≤ discarded ≤ transcribed, so
    // audio is dropped before the text is produced.
    EXPECT_LE(receipt["audio_received_at"].get<std::string>(), receipt["audio_discarded_at"].get<std::string>());
    EXPECT_LE(receipt["audio_discarded_at"].get<std::string>(), receipt["transcribed_at"].get<std::string>());
    for (const char *stage : {"stt_ms", "metering_ms", "post_pass_ms", "history_ms", "total_ms"})
        EXPECT_TRUE(r["timings"][stage].is_number() && r["timings"][stage].get<double>() >= 0) << stage;

    // Kept in History as asked, and metered.
    const Reply history = backend.get("/api/desktop/history", token);
    ASSERT_EQ(history.json["items"].size(), 1u);
    EXPECT_EQ(history.json["items"][0]["text"], "um so this is a test");
    EXPECT_EQ(history.json["items"][0]["mode"], "transcribe_only");
    EXPECT_EQ(history.json["items"][0]["source"], "desktop");
    // One second of audio is metered as 1 used second for the day.
    EXPECT_EQ(backend.get("/api/me", token).json["used_seconds_today"], 1);

    // Audio never reaches the data directory.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(backend.data_dir()))
        EXPECT_FALSE(entry.path().string().ends_with(".wav")) << entry.path();
}

TEST(TranscribeApi, ModesShapeTheText)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // A single half-second recording is shared by every mode row.
    const std::string wav = wav_file(tone(0.5), 16000);
    const struct {
        const char *mode;
        const char *text;
        bool translation_warning;
    } cases[] = {
        {"transcribe_only", "um so this is a test", false},
        {"clean", "So this is a test.", false},
        {"translate", "um so this is a test", true},
    };
    // The same recognised words come back as typed for transcribe_only, with filler removed,
    // capitalised and a full stop added for clean, and unchanged but with one warning for
    // translate.
    for (const auto &c : cases) {
        const Reply reply = backend.post_form("/api/desktop/transcribe", upload(c.mode, wav), token);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json["text"], c.text) << c.mode;
        EXPECT_EQ(reply.json["warnings"].size(), c.translation_warning ? 1u : 0u) << reply.body;
    }
    // Nothing is kept without store_history.
    EXPECT_TRUE(backend.get("/api/desktop/history", token).json["items"].empty());
}

TEST(TranscribeApi, CleanModeLeavesAClosingSpokenCommandToTheClient)
{
    // The client turns "period" into "." itself: a full stop after it would
    // come out as "is..".
    const struct {
        const char *recognised;
        const char *text;
    } cases[] = {
        {"so this is period", "So this is period"},          {"is it done question mark", "Is it done question mark"},
        {"first line new line", "First line new line"},      {"um buy milk full stop", "Buy milk full stop"},
        {"a long period of time", "A long period of time."},
    };
    // A fresh backend for each row, because each row needs its own recognizer words; the last row
    // shows that "period" in mid-sentence still gets a full stop.
    for (const auto &c : cases) {
        LocalBackend backend({}, std::make_unique<ScriptedRecognizer>(c.recognised));
        const std::string token = backend.sign_in("ada@example.com");
        const Reply reply =
            backend.post_form("/api/desktop/transcribe", upload("clean", wav_file(tone(0.2), 16000)), token);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json["text"], c.text) << c.recognised;
    }
}

TEST(TranscribeApi, DictionaryTermsGiveTheirSpelling)
{
    LocalBackend backend({}, std::make_unique<ScriptedRecognizer>("open the orvik settings"));
    const std::string token = backend.sign_in("ada@example.com");
    auto form = upload("transcribe_only", wav_file(tone(0.5), 16000));
    // The dictionary is a comma-separated list; "orvik" takes the listed spelling, while
    // "Kubernetes" is not among the words and changes nothing.
    form.push_back({"custom_dictionary", "Orvik, Kubernetes", "", ""});
    EXPECT_EQ(backend.post_form("/api/desktop/transcribe", form, token).json["text"], "open the Orvik settings");
}

TEST(TranscribeApi, RefusesWhatItCannotTranscribe)
{
    // The 3 s recording passes the byte limit but exceeds the 2 s duration limit; the 10 s
    // recording is the row meant for the 256 KiB request limit, and both rows expect 413.
    LocalBackend backend({.max_request_bytes = 256 * 1024, .max_audio_seconds = 2.0});
    const std::string token = backend.sign_in("ada@example.com");
    const std::string wav = wav_file(tone(0.5), 16000);
    const struct {
        const char *name;
        httplib::MultipartFormDataItems form;
        std::string token;
        int status;
    } cases[] = {
        {"no token", upload("clean", wav), "", 401},
        {"unknown mode", upload("shout", wav), token, 422},
        {"empty file", upload("clean", ""), token, 422},
        {"no file", {{"mode", "clean", "", ""}}, token, 422},
        {"not audio", upload("clean", "hello, not a recording", "audio/webm"), token, 422},
        {"truncated wav", upload("clean", wav.substr(0, 30)), token, 422},
        {"too long", upload("clean", wav_file(tone(3.0), 16000)), token, 413},
        {"too large", upload("clean", wav_file(tone(10.0), 16000)), token, 413},
    };
    for (const auto &c : cases) {
        const Reply reply = backend.post_form("/api/desktop/transcribe", c.form, c.token);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        // Every refusal, whatever its status, must still carry a JSON detail string.
        EXPECT_TRUE(reply.json.is_object() && reply.json["detail"].is_string()) << c.name << ": " << reply.body;
    }
}

TEST(TranscribeApi, QuotaAnswers429)
{
    // At most two transcriptions per 60 s window; the clock is never advanced, so the third
    // request falls in the same window and is refused.
    LocalBackend backend(
        {.quota = {.enabled = true, .max_requests = 2, .window_seconds = 60, .max_tracked_owners = 10}});
    const std::string token = backend.sign_in("ada@example.com");
    const auto form = upload("clean", wav_file(tone(0.2), 16000));
    EXPECT_EQ(backend.post_form("/api/desktop/transcribe", form, token).status, 200);
    EXPECT_EQ(backend.post_form("/api/desktop/transcribe", form, token).status, 200);
    const Reply refused = backend.post_form("/api/desktop/transcribe", form, token);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.json["detail"], "Quota exceeded, try again later");
}

TEST(SettingsApi, DefaultsThenSavedValuesThatSurviveARestart)
{
    // The directory is created here so it outlives the first backend; a LocalBackend given a
    // directory does not delete it, hence the remove_all at the end.
    const auto dir = make_temp_dir();
    std::string token;
    {
        // The inner scope destroys this backend before the second one opens the same directory.
        LocalBackend backend({}, nullptr, dir);
        token = backend.sign_in("ada@example.com");
        const Reply defaults = backend.get("/api/desktop/settings", token);
        ASSERT_EQ(defaults.status, 200);
        EXPECT_EQ(defaults.json["settings"], (nlohmann::json{{"mode", "clean_writing"},
                                                             {"input_language", "auto"},
                                                             {"output_language", "en"},
                                                             {"paste_behavior", "direct"},
                                                             {"auto_copy", true},
                                                             {"hotkey", "Ctrl+Alt+Space"}}));
        const nlohmann::json mine{{"mode", "exact_dictation"},   {"input_language", "he"}, {"output_language", "fr"},
                                  {"paste_behavior", "preview"}, {"auto_copy", false},     {"hotkey", "Ctrl+Shift+D"}};
        const Reply saved = backend.put_json("/api/desktop/settings", mine, token);
        ASSERT_EQ(saved.status, 200) << saved.body;
        EXPECT_EQ(saved.json["settings"], mine);

        // The invalid mode is refused with 422, and the check after the restart shows the earlier
        // saved mode was not overwritten.
        const Reply refused = backend.put_json("/api/desktop/settings", {{"mode", "loud"}}, token);
        EXPECT_EQ(refused.status, 422);
        EXPECT_TRUE(refused.json["detail"].is_string());
    }
    LocalBackend restarted({}, nullptr, dir);
    // The token issued before the restart still works, so sessions live in the data directory
    // along with settings.
    const Reply after = restarted.get("/api/desktop/settings", token);
    ASSERT_EQ(after.status, 200);
    EXPECT_EQ(after.json["settings"]["mode"], "exact_dictation");
    EXPECT_EQ(after.json["settings"]["auto_copy"], false);
    std::filesystem::remove_all(dir);
}

TEST(TransformApi, AnswersEachPresetInTheClientsFormat)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // The clean preset answers with its text and no target_language member at all.
    const Reply done = backend.post_json(
        "/api/desktop/transform", {{"preset_id", "clean"}, {"text", "um hello there"}, {"target_language", ""}}, token);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.json["status"], "success");
    EXPECT_EQ(done.json["preset_id"], "clean");
    EXPECT_EQ(done.json["transformed_text"], "Hello there.");
    EXPECT_FALSE(done.json["message"].get<std::string>().empty());
    EXPECT_FALSE(done.json.contains("target_language"));

    // The translate preset still answers 200, but with status not_implemented, an echoed
    // target_language and no transformed_text.
    const Reply later =
        backend.post_json("/api/desktop/transform",
                          {{"preset_id", "translate"}, {"text", "hello"}, {"target_language", "French"}}, token);
    ASSERT_EQ(later.status, 200);
    EXPECT_EQ(later.json["status"], "not_implemented");
    EXPECT_EQ(later.json["target_language"], "French");
    EXPECT_FALSE(later.json["message"].get<std::string>().empty());
    EXPECT_FALSE(later.json.contains("transformed_text"));

    // Refused: an unknown preset, whitespace-only text, a missing preset_id, and text that is only
    // filler.
    const nlohmann::json refused[] = {
        {{"preset_id", "rhyme"}, {"text", "hello"}},
        {{"preset_id", "clean"}, {"text", "   "}},
        {{"text", "hello"}},
        {{"preset_id", "clean"}, {"text", "um"}},  // nothing left to return
    };
    for (const auto &body : refused) {
        const Reply reply = backend.post_json("/api/desktop/transform", body, token);
        EXPECT_EQ(reply.status, 422) << body.dump();
        EXPECT_TRUE(reply.json["detail"].is_string());
    }
}

TEST(ServerErrors, OnlyUploadsMayBeLarge)
{
    // JSON bodies are capped at 64 KiB here, while the 100 KiB padding puts each body below over
    // that cap.
    LocalBackend backend({.max_json_request_bytes = 64 * 1024});
    const std::string token = backend.sign_in("ada@example.com");
    // Unknown members are ignored, so only the size can refuse these.
    const nlohmann::json padded{{"hotkey", "Ctrl+D"}, {"padding", std::string(100 * 1024, 'x')}};
    const Reply settings = backend.put_json("/api/desktop/settings", padded, token);
    EXPECT_EQ(settings.status, 413) << settings.body;
    EXPECT_TRUE(settings.json["detail"].is_string());
    // Registration needs no token, but the same JSON cap still applies to it.
    const Reply registration = backend.post_json(
        "/api/auth/devices/register", {{"email", "bo@example.com"}, {"device_name", "PC"}, {"padding", padded}});
    EXPECT_EQ(registration.status, 413) << registration.body;

    // A recording of the same size is an ordinary upload.
    const Reply upload_reply =
        backend.post_form("/api/desktop/transcribe", upload("clean", wav_file(tone(4.0), 16000)), token);
    EXPECT_EQ(upload_reply.status, 200) << upload_reply.body;
}

TEST(ServerErrors, UnknownPathsAndBadBodiesGetJsonDetails)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // No token is sent, yet the answer is 404 with a JSON detail rather than 401.
    const Reply missing = backend.get("/api/nothing-here");
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.json["detail"].is_string());

    httplib::Client client(backend.url());
    // A raw client is used because put_json always sends valid JSON through dump(); a malformed
    // body must give 422.
    const auto reply =
        client.Put("/api/desktop/settings", {{"Authorization", "Bearer " + token}}, "{not json", "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 422);
}

}  // namespace
}  // namespace orvik::backend::testing
