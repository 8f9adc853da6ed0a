// A streamed dictation against the orvik-backend program, which is killed
// in the middle of the dictation and started again on the same port and data
// directory: the chunks sent while it is gone fail visibly (never a silent
// success, never a hang), the readiness check sees it go and come back, and
// the next dictation goes through with the same session. Run once through
// the native upload and once through the direct fallback client.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "test_audio.h"
#include "tests/support/bridge_helpers.h"
#include "tests/ui/core/dictation/engine_log.h"
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/dictation/dictation_engine.h"
#include "ui/core/service/fallback_transcription.h"
#include "ui/core/service/readiness_checker.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvik;
using namespace orvik::ui;

namespace {

const i18n::Translator kEnglish(QStringLiteral("en"), HostPlatform::Linux);
constexpr int kRate = 16000;
// A little over the capture's 3 s chunk, in whole processing blocks of 4096
// samples: each piece fed makes the capture send one more chunk.
constexpr std::size_t kPieceSamples = 12 * 4096;

// The orvik-backend program on loopback. It is killed with the test
// process, and by the destructor whatever the test's outcome.
class BackendProgram {
public:
    explicit BackendProgram(std::filesystem::path data) : data_(std::move(data)) {}
    ~BackendProgram() { kill_now(); }

    // Starts it (on `port`, or a free one when 0) and waits for the line it
    // prints once it listens; returns its URL, empty when it did not start.
    std::string start(int port)
    {
        int out[2];
        if (pipe(out) != 0)
            return {};
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            const std::string port_text = std::to_string(port);
            execl(ORVIK_BACKEND_EXE, ORVIK_BACKEND_EXE, "--data", data_.c_str(), "--port", port_text.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE *stream = fdopen(out[0], "r");
        char line[256] = {};
        const bool said = fgets(line, sizeof line, stream) != nullptr;
        fclose(stream);
        const std::string text = said ? line : "";
        const std::string prefix = "orvik-backend listening on ";
        if (!text.starts_with(prefix))
            return {};
        return text.substr(prefix.size(), text.find_last_not_of('\n') + 1 - prefix.size());
    }

    void kill_now()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::filesystem::path data_;
    pid_t pid_ = -1;
};

std::vector<float> as_floats(const std::vector<std::int16_t> &samples)
{
    std::vector<float> out;
    out.reserve(samples.size());
    for (const std::int16_t s : samples)
        out.push_back(static_cast<float>(s) / 32768.0f);
    return out;
}

// `samples` from `from`, `count` of them, padded with silence past the end.
std::vector<float> piece(const std::vector<float> &samples, std::size_t from, std::size_t count)
{
    std::vector<float> out(count, 0.0f);
    for (std::size_t i = 0; i < count && from + i < samples.size(); ++i)
        out[i] = samples[from + i];
    return out;
}

enum class Upload { Native, Fallback };

class StreamedDictationAcrossARestart : public ::testing::TestWithParam<Upload> {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvik-restart-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const auto wav = backend::testing::spoken_wav(
            "please send the quarterly report to the marketing team by friday, and remember to call the office "
            "before five in the afternoon so that the meeting can start on time");
        ASSERT_TRUE(wav) << "speech could not be synthesised (flite)";
        speech_ = as_floats(backend::testing::wav_samples(*wav));
        ASSERT_GT(speech_.size(), 2 * kPieceSamples);

        backend_ = std::make_unique<BackendProgram>(dir_ / "data");
        url_ = backend_->start(0);
        ASSERT_FALSE(url_.empty()) << "orvik-backend did not start";
        port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
        httplib::Client client(url_);
        const auto reg =
            client.Post("/api/auth/devices/register",
                        R"({"email":"ada@example.com","device_name":"PC","platform":"linux"})", "application/json");
        ASSERT_TRUE(reg && reg->status == 200);
        token_ = QString::fromStdString(nlohmann::json::parse(reg->body)["session_token"].get<std::string>());

        if (GetParam() == Upload::Native)
            layer_ = std::make_unique<native::NativeLayer>(std::make_unique<platform::FakeClipboard>());
        DictationServices services;
        services.openMicrophone = [this]() -> std::expected<std::unique_ptr<AudioStream>, QString> {
            auto stream = std::make_unique<test::FakeAudioStream>(kRate);
            mic_ = stream.get();
            return std::unique_ptr<AudioStream>(std::move(stream));
        };
        bridge::Bridge *bridge = layer_ ? &layer_->bridge() : nullptr;
        services.transcribe = [this, bridge](TranscriptionRequest r) {
            return sendTranscription(bridge, network_, std::move(r), {}, kEnglish);
        };
        services.inputLanguages = {"auto", "en"};
        engine_ = std::make_unique<DictationEngine>(services);
    }

    void TearDown() override
    {
        engine_.reset();
        layer_.reset();
        backend_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    DictationStartContext startContext() const
    {
        DictationStartContext c;
        c.inputLanguage = QStringLiteral("en");
        c.outputLanguage = QStringLiteral("en");
        c.backendUrl = QString::fromStdString(url_);
        c.authToken = token_;
        c.transcriptionModel = QStringLiteral("auto");
        c.mode = QStringLiteral("clean");
        c.pasteBehavior = QStringLiteral("direct");
        c.streaming = true;
        c.hotkeyBehavior = QStringLiteral("toggle");
        c.silenceSensitivity = QStringLiteral("medium");
        return c;
    }

    // Waits until the engine has the answer to chunk `number` (1-based):
    // the stitcher updates the partial transcript for a failed chunk too.
    static bool chunkAnswered(const test::EngineLog &log, int number)
    {
        return test::spin_until([&] { return log.partials.size() >= number; }, std::chrono::seconds(60));
    }
    static bool chunkFailed(const test::EngineLog &log, int number)
    {
        const QString failed = QStringLiteral("chunk #%1 FAILED").arg(number);
        return std::ranges::any_of(log.diagnostics, [&](const QString &d) { return d.startsWith(failed); });
    }
    static bool notesMissingParts(const DictationResult &result)
    {
        return std::ranges::any_of(result.warnings, [](const QString &w) {
            return w.contains(QStringLiteral("failed to transcribe")) && w.contains(QStringLiteral("missing"));
        });
    }

    std::filesystem::path dir_;
    std::vector<float> speech_;
    std::unique_ptr<BackendProgram> backend_;
    std::string url_;
    int port_ = 0;
    QString token_;
    QNetworkAccessManager network_;
    std::unique_ptr<native::NativeLayer> layer_;
    QPointer<test::FakeAudioStream> mic_;
    std::unique_ptr<DictationEngine> engine_;
};

TEST_P(StreamedDictationAcrossARestart, ChunksSentWhileTheBackendIsGoneFailVisiblyAndTheNextDictationWorks)
{
    ReadinessChecker readiness(network_, kEnglish);
    readiness.setTimeLimit(std::chrono::seconds(5));
    std::vector<ReadinessState> states;
    QObject::connect(&readiness, &ReadinessChecker::stateChanged,
                     [&](ReadinessState state) { states.push_back(state); });
    readiness.setBaseUrl(QString::fromStdString(url_));
    ASSERT_TRUE(test::spin_until([&] { return !states.empty() && states.back() == ReadinessState::Ready; },
                                 std::chrono::seconds(30)));

    {
        test::EngineLog log(*engine_);
        engine_->start(startContext());
        ASSERT_TRUE(mic_);
        // The first piece reaches the running backend.
        mic_->feed(piece(speech_, 0, kPieceSamples));
        ASSERT_TRUE(chunkAnswered(log, 1));
        ASSERT_FALSE(chunkFailed(log, 1)) << log.diagnostics.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(log.partials.back().trimmed().isEmpty());

        // The backend dies; the second piece finds nobody.
        backend_->kill_now();
        mic_->feed(piece(speech_, kPieceSamples, kPieceSamples));
        ASSERT_TRUE(chunkAnswered(log, 2));
        EXPECT_TRUE(chunkFailed(log, 2)) << "a chunk was transcribed by a backend that is gone";
        EXPECT_EQ(log.partials.at(1), log.partials.at(0));

        engine_->stop({QStringLiteral("clean"), QStringLiteral("en"), {}});
        ASSERT_TRUE(test::spin_until([&] { return log.ended == 1; }, std::chrono::seconds(60)))
            << "the dictation never ended";
        // What the first piece said is kept, with the note that a part is
        // missing: neither dropped nor passed off as the whole dictation.
        ASSERT_EQ(log.results.size(), 1u) << log.statuses.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(log.results.front().text.trimmed().isEmpty());
        EXPECT_TRUE(notesMissingParts(log.results.front()))
            << log.results.front().warnings.join(QLatin1Char('\n')).toStdString();
    }

    // The readiness check sees it gone, then back on the same port.
    const auto seen = states.size();
    readiness.check();
    ASSERT_TRUE(test::spin_until([&] { return states.size() > seen; }, std::chrono::seconds(30)));
    EXPECT_EQ(states.back(), ReadinessState::Failed);
    ASSERT_EQ(backend_->start(port_), url_) << "orvik-backend did not start again on its port";
    readiness.check();
    ASSERT_TRUE(test::spin_until([&] { return states.back() == ReadinessState::Ready; }, std::chrono::seconds(30)));

    // The same session dictates again, every piece transcribed.
    test::EngineLog log(*engine_);
    engine_->start(startContext());
    ASSERT_TRUE(mic_);
    mic_->feed(piece(speech_, 0, kPieceSamples));
    ASSERT_TRUE(chunkAnswered(log, 1));
    mic_->feed(piece(speech_, kPieceSamples, kPieceSamples));
    ASSERT_TRUE(chunkAnswered(log, 2));
    engine_->stop({QStringLiteral("clean"), QStringLiteral("en"), {}});
    ASSERT_TRUE(test::spin_until([&] { return log.ended == 1; }, std::chrono::seconds(60)));
    ASSERT_EQ(log.results.size(), 1u) << log.statuses.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(log.results.front().text.trimmed().isEmpty());
    EXPECT_FALSE(std::ranges::any_of(log.results.front().warnings, [](const QString &w) {
        return w.contains(QStringLiteral("failed"));
    })) << log.results.front().warnings.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Uploads, StreamedDictationAcrossARestart, ::testing::Values(Upload::Native, Upload::Fallback),
                         [](const auto &info) {
                             return std::string(info.param == Upload::Native ? "NativeUpload" : "FallbackUpload");
                         });

}  // namespace
