// POST /api/desktop/transcribe: decode the upload in memory, recognise it,
// apply the dictation mode, meter it, and keep it in History when asked.

#include "backend/audio_decoder.h"
#include "backend/http_support.h"
#include "backend/routes.h"
#include "backend/secure_token.h"
#include "backend/text_tidy.h"
#include "backend/time_format.h"

#include <chrono>
#include <cmath>

namespace orvik::backend {

namespace {

using SteadyClock = std::chrono::steady_clock;

double elapsed_ms(SteadyClock::time_point since)
{
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - since).count();
    // Rounds to one decimal place: 12.34 ms becomes 12.3.
    return std::round(ms * 10) / 10;
}

// The text fields of the multipart form are read as file parts. A missing field gives an empty
// string, which valid_mode rejects and the optional fields treat as unset.
std::string form_value(const httplib::Request &req, const char *name)
{
    return req.has_file(name) ? req.get_file_value(name).content : std::string();
}

bool valid_mode(const std::string &mode)
{
    return mode == "transcribe_only" || mode == "clean" || mode == "translate";
}

// Checks run before any decoding: form, mode, file, recogniser, then quota. When within_quota
// fails, the handler only returns and leaves the reply to it.
void transcribe(BackendContext &ctx, const httplib::Request &req, httplib::Response &res, const SessionContext &session)
{
    const auto started = SteadyClock::now();
    // Wall-clock moments from ctx.now_ms go into the privacy receipt. Steady-clock points only
    // measure durations for the timings.
    const std::int64_t received_at = ctx.now_ms();
    if (!req.is_multipart_form_data())
        return send_error(res, 422, "Expected a multipart form with the recording in the part \"file\"");
    const std::string mode = form_value(req, "mode");
    if (!valid_mode(mode))
        return send_error(res, 422, "mode must be one of: transcribe_only, clean, translate");
    if (!req.has_file("file") || req.get_file_value("file").content.empty())
        return send_error(res, 422, "file must be a non-empty audio recording");
    if (!ctx.recognizer)
        return send_error(res, 503, "Speech recognition is not available");
    if (!within_quota(ctx, session, res))
        return;

    const std::string &upload = req.get_file_value("file").content;
    const auto decode_started = SteadyClock::now();
    // The upload is decoded straight from its memory, with the length cap from the options.
    auto audio = decode_audio({reinterpret_cast<const std::uint8_t *>(upload.data()), upload.size()},
                              ctx.options.max_audio_seconds);
    const double decode_ms = elapsed_ms(decode_started);
    if (!audio) {
        if (audio.error().kind == DecodeError::Kind::too_long) {
            // The limit is shown in whole minutes: 300 s gives "5 minutes", and 90 s gives 2,
            // because lround(1.5) rounds up.
            return send_error(res, 413,
                              "Recording is longer than " +
                                  std::to_string(std::lround(ctx.options.max_audio_seconds / 60)) + " minutes");
        }
        return send_error(res, 422, "Audio could not be decoded: " + audio.error().message);
    }
    const double audio_seconds = audio->seconds();

    const auto stt_started = SteadyClock::now();
    auto recognised = ctx.recognizer->recognize(audio->samples);
    const double stt_ms = elapsed_ms(stt_started);
    // The decoded audio goes as soon as recognition is done; the upload itself
    // only ever lived in this request's memory.
    std::vector<std::int16_t>().swap(audio->samples);
    // Taken after the samples are released, so the receipt's audio_in_memory_ms runs from receipt
    // to release.
    const std::int64_t discarded_at = ctx.now_ms();
    if (!recognised) {
        ctx.log("recognition failed: " + recognised.error());
        return send_error(res, 500, "Speech recognition failed");
    }

    const auto post_started = SteadyClock::now();
    // Dictionary spelling runs before clean_dictation, so the sentence capitals and final marks it
    // adds apply to the corrected words.
    std::string text = collapse_whitespace(*recognised);
    const std::string dictionary = trim_copy(form_value(req, "custom_dictionary"));
    if (!dictionary.empty())
        text = apply_dictionary_spelling(text, dictionary);
    if (mode == "clean")
        text = clean_dictation(text);
    // Warnings never fail the request; the text is returned with them.
    nlohmann::json warnings = nlohmann::json::array();
    if (text.empty())
        warnings.push_back("No speech was recognised in this recording.");
    // Translate mode returns the recognised text unchanged, with a warning.
    if (mode == "translate") {
        warnings.push_back("Translation is not available on the local backend; the text is in the language it was "
                           "spoken in.");
    }
    const std::string input_language = trim_copy(form_value(req, "input_language"));
    const std::string recogniser_language = ctx.recognizer->language();
    // A language other than empty, "auto" or the recogniser's own only adds a warning.
    if (!input_language.empty() && input_language != "auto" && input_language != recogniser_language)
        warnings.push_back("The local backend recognises English speech only.");
    const std::string model = trim_copy(form_value(req, "transcription_model"));
    if (!model.empty() && model != "auto")
        warnings.push_back("The local backend has one recogniser; the model \"" + model + "\" was not used.");
    const double post_pass_ms = elapsed_ms(post_started);

    const auto metering_started = SteadyClock::now();
    // Usage is recorded for every recording that was recognised, including one with no text.
    ctx.usage.record(session.user.id, audio_seconds);
    const double metering_ms = elapsed_ms(metering_started);

    const std::string job_id = random_id("job");
    const auto history_started = SteadyClock::now();
    std::optional<std::string> history_id;
    // History is kept only when store_history is exactly "true" and the text is not empty. The
    // stored language is the recogniser's when the client sent nothing or "auto".
    if (form_value(req, "store_history") == "true" && !text.empty()) {
        std::string source = trim_copy(form_value(req, "source"));
        history_id = ctx.history
                         .add(session.user.id, job_id, text, mode, source.empty() ? "desktop" : source,
                              input_language.empty() || input_language == "auto" ? recogniser_language : input_language)
                         .id;
    }
    const double history_ms = elapsed_ms(history_started);
    const std::int64_t transcribed_at = ctx.now_ms();

    nlohmann::json reply{
        {"text", text},
        {"provider", ctx.recognizer->provider()},
        {"warnings", warnings},
        {"detected_language", text.empty() ? nlohmann::json(nullptr) : nlohmann::json(recogniser_language)},
        {"privacy_receipt",
         {{"audio_retention_policy", "none"},
          {"audio_received_at", iso8601_utc(received_at)},
          {"transcribed_at", iso8601_utc(transcribed_at)},
          {"audio_discarded_at", iso8601_utc(discarded_at)},
          {"audio_in_memory_ms", discarded_at - received_at}}},
        {"timings",
         {{"decode_ms", decode_ms},
          {"stt_ms", stt_ms},
          {"metering_ms", metering_ms},
          {"post_pass_ms", post_pass_ms},
          {"history_ms", history_ms},
          {"total_ms", elapsed_ms(started)}}},
        {"job_id", job_id},
        {"audio_seconds", std::round(audio_seconds * 100) / 100},
    };
    if (history_id)
        reply["history_id"] = *history_id;
    send_json(res, 200, reply);
}

}  // namespace

void add_transcribe_routes(httplib::Server &server, BackendContext &ctx)
{
    // authenticated supplies the session. The lambda holds ctx by reference, so the context must
    // outlive the server.
    server.Post("/api/desktop/transcribe",
                authenticated(ctx, [&ctx](const httplib::Request &req, httplib::Response &res,
                                          const SessionContext &s) { transcribe(ctx, req, res, s); }));
}

}  // namespace orvik::backend
