// Real recognition: speech synthesised with flite, decoded from each
// container a client records into, recognised by the bundled engine.

#include "backend/audio_decoder.h"
#include "backend/pocketsphinx_recognizer.h"
#include "backend/recognizer_pool.h"
#include "backend_fixture.h"
#include "test_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace orvik::backend::testing {
namespace {

// Spoken by flite once for the whole Recognition suite; the recognition checks look for five of
// its words in what comes back.
constexpr const char *sentence = "the quick brown fox jumps over the lazy dog";

// Counts how many of `words` occur anywhere in `text` as substrings, each word at most once. For
// example, "the quick fox" with {"quick", "fox", "dog"} gives 2, and "foxes" would also count for
// "fox".
int words_found(const std::string &text, std::initializer_list<const char *> words)
{
    int found = 0;
    for (const char *w : words)
        found += text.find(w) != std::string::npos;
    return found;
}

// Each container a client may send, decoded with a 60-second limit, must come out about 2 s long
// whatever its rate, channel count or codec.
TEST(AudioDecoder, EveryClientContainerDecodesToTheSameLength)
{
    // 2.0 s at the default 16 kHz gives 32000 samples.
    const auto speech = tone(2.0);
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"wav 16 kHz", wav_file(speech, 16000)},
        {"wav 48 kHz stereo", wav_file(std::vector<std::int16_t>(2 * 48000 * 2, 100), 48000, 2)},
        {"webm opus", opus_file(speech, "webm")},
        {"ogg opus", opus_file(speech, "ogg")},
    };
    for (const auto &c : cases) {
        // The second argument is a length limit in seconds; the too_long case below shows that a
        // longer recording is refused.
        const auto audio = decode_audio({reinterpret_cast<const std::uint8_t *>(c.bytes.data()), c.bytes.size()}, 60);
        ASSERT_TRUE(audio) << c.name << ": " << audio.error().message;
        // The tolerance leaves room for the silence opus_file adds to fill its last frame.
        EXPECT_NEAR(audio->seconds(), 2.0, 0.05) << c.name;
    }
}

// Two one-second Ogg files joined end to end must decode to about 2 s in total. So the decoder has
// to follow a change of rate or channel count partway through the stream, rather than stopping or
// misreading the second part.
TEST(AudioDecoder, ChainedOggWhoseFormatChangesDecodesWhole)
{
    // One Ogg file after another is a valid chained Ogg stream; the second
    // part may have other channels and another rate.
    const struct {
        const char *name;
        const char *codec;
        int first_rate, first_channels, second_rate, second_channels;
    } cases[] = {
        {"vorbis stereo 44.1 kHz then mono 8 kHz", "libvorbis", 44100, 2, 8000, 1},
        {"vorbis mono 8 kHz then stereo 48 kHz", "libvorbis", 8000, 1, 48000, 2},
        {"opus stereo then mono", "libopus", 48000, 2, 16000, 1},
    };
    for (const auto &c : cases) {
        const auto first = ffmpeg_ogg_tone(c.codec, c.first_rate, c.first_channels, 1.0);
        const auto second = ffmpeg_ogg_tone(c.codec, c.second_rate, c.second_channels, 1.0);
        // Both parts come from the ffmpeg program, so the test cannot run without it.
        if (!first || !second)
            GTEST_SKIP() << "ffmpeg is not installed";
        // Plain concatenation is enough to form the chain; no extra framing is added.
        const std::string chained = *first + *second;
        const auto audio = decode_audio({reinterpret_cast<const std::uint8_t *>(chained.data()), chained.size()}, 60);
        ASSERT_TRUE(audio) << c.name << ": " << audio.error().message;
        EXPECT_NEAR(audio->seconds(), 2.0, 0.1) << c.name;
    }
}

// Every input in the loop must fail as unreadable, while a readable recording that is too long
// must fail with its own kind. This lets a caller tell the two cases apart.
TEST(AudioDecoder, RefusesWhatIsNotARecording)
{
    const std::string wav = wav_file(tone(1.0), 16000);
    // 4096 copies of one byte, with no container header at all.
    const std::string garbage(4096, '\x5a');
    // A container outside the accepted set is refused even when FFmpeg could
    // read it.
    const std::string raw_mp3_header = "ID3\x03\x00\x00\x00\x00\x00\x00" + garbage;
    // Rates no microphone records at; the highest made the resampler's
    // set-up take seconds.
    const std::string wav_1_ghz = wav_file(tone(0.25), 1'000'000'000);
    const std::string wav_100_hz = wav_file(tone(0.25), 100);
    // The inputs are empty input, filler bytes, a foreign header and a truncated WAV. The 20-byte
    // prefix ends just after the "fmt " chunk's length field (4 + 4 + 8 + 4 bytes), before any
    // format values. The last two are WAVs with well-formed headers at rates outside the accepted
    // range.
    for (const std::string &bytes :
         {std::string(), garbage, raw_mp3_header, wav.substr(0, 20), wav_1_ghz, wav_100_hz}) {
        const auto audio = decode_audio({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()}, 60);
        ASSERT_FALSE(audio);
        EXPECT_EQ(audio.error().kind, DecodeError::Kind::unreadable);
    }
    // A 1-second tone against a 0.5-second limit.
    const auto too_long = decode_audio({reinterpret_cast<const std::uint8_t *>(wav.data()), wav.size()}, 0.5);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, DecodeError::Kind::too_long);
}

// Holds every recognition of more than one sample until the test lets it
// go; reports each one that starts.
struct GatedEngines {
    // Counts factory calls, which is the number of engines the pool has asked for.
    std::atomic<int> made{0};
    // Counts recognitions that reached the gate; wait_until_held blocks on it.
    std::atomic<int> held{0};
    std::promise<void> release;
    // Shared, so every held engine waits on the same signal and one set_value on `release` lets
    // all of them go.
    std::shared_future<void> released = release.get_future().share();

    // Each call of the returned factory makes an engine that refers back to this object, so the
    // GatedEngines must outlive any pool built from it.
    EngineFactory factory()
    {
        class Engine final : public RecognitionEngine {
        public:
            explicit Engine(GatedEngines &gate) : gate_(gate) {}
            std::expected<std::string, std::string> recognize(std::span<const std::int16_t> samples) override
            {
                // A one-sample recognition passes straight through, so the tests can tell whether
                // a short request gets an instance while long ones are held.
                if (samples.size() > 1) {
                    ++gate_.held;
                    gate_.held.notify_all();
                    gate_.released.wait();
                }
                // The answer is the sample count as text, so each caller can check it got its own
                // result back.
                return std::to_string(samples.size());
            }

        private:
            GatedEngines &gate_;
        };
        return [this]() -> std::expected<std::unique_ptr<RecognitionEngine>, std::string> {
            ++made;
            return std::make_unique<Engine>(*this);
        };
    }

    // Atomic wait returns once the value differs from `now`, which may still be below `count`. The
    // loop therefore reloads the count and waits again until it reaches `count`.
    void wait_until_held(int count)
    {
        for (int now = held.load(); now < count; now = held.load())
            held.wait(now);
    }
};

constexpr auto generous = std::chrono::seconds(10);

// With two instances and one held by a 16000-sample recognition, a one-sample request must finish
// within the generous timeout using the other instance.
TEST(RecognizerPool, ALongRecognitionDoesNotHoldUpAShortOne)
{
    GatedEngines engines;
    RecognizerPool pool("test", "en", engines.factory(), 2);
    const std::vector<std::int16_t> long_recording(16000), short_recording(1);
    auto long_one = std::async(std::launch::async, [&] { return pool.recognize(long_recording); });
    // The short request starts only once the long one holds its instance, so the order between
    // them is fixed.
    engines.wait_until_held(1);

    auto short_one = std::async(std::launch::async, [&] { return pool.recognize(short_recording); });
    const bool answered = short_one.wait_for(generous) == std::future_status::ready;
    // The gate is released before the assertion. An early return from a failed ASSERT would
    // otherwise leave long_one's std::async future blocking in its destructor forever.
    engines.release.set_value();
    ASSERT_TRUE(answered) << "the short recognition waited for the long one";
    EXPECT_EQ(short_one.get(), "1");
    EXPECT_EQ(long_one.get(), "16000");
}

// Three held requests on a pool of size 2: two take instances and block, and the third must wait
// instead of causing a third engine to be made.
TEST(RecognizerPool, NeverMakesMoreInstancesThanItsSize)
{
    GatedEngines engines;
    RecognizerPool pool("test", "en", engines.factory(), 2);
    const std::vector<std::int16_t> recording(100);
    std::vector<std::future<std::expected<std::string, std::string>>> running;
    for (int i = 0; i < 3; ++i)
        running.push_back(std::async(std::launch::async, [&] { return pool.recognize(recording); }));
    // Waiting until two are held means both instances exist before the pool is counted.
    engines.wait_until_held(2);
    // The third waits for an instance rather than loading a third model.
    EXPECT_EQ(pool.instances(), 2u);
    engines.release.set_value();
    for (auto &r : running)
        EXPECT_EQ(r.get(), "100");
    // Two factory calls for three completed requests shows the third reused an instance.
    EXPECT_EQ(engines.made, 2);
}

// One recogniser and one synthesised sentence serve every test in the suite, since both are built
// once in SetUpTestSuite.
class Recognition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        speech_ = spoken_wav(sentence);
        // Model directory given at build time through a macro.
        auto made = make_pocketsphinx_recognizer(ORVIK_POCKETSPHINX_MODEL_DIR);
        ASSERT_TRUE(made) << made.error();
        recognizer_ = std::move(*made);
    }
    // Drops the shared recogniser after the last test, so the model does not outlive the suite.
    static void TearDownTestSuite() { recognizer_.reset(); }

    void SetUp() override
    {
        // Each test dereferences speech_, so without flite every test is skipped before it runs.
        if (!speech_)
            GTEST_SKIP() << "flite is not installed";
    }

    static inline std::optional<std::string> speech_;
    static inline std::unique_ptr<Recognizer> recognizer_;
};

TEST_F(Recognition, RecognisesKeyWordsOfSynthesisedSpeech)
{
    // Same path as a browser recording: the flite WAV's samples are re-encoded as WebM Opus,
    // decoded, then recognised.
    const auto opus = opus_file(wav_samples(*speech_), "webm");
    const auto audio = decode_audio({reinterpret_cast<const std::uint8_t *>(opus.data()), opus.size()}, 60);
    ASSERT_TRUE(audio);
    const auto text = recognizer_->recognize(audio->samples);
    ASSERT_TRUE(text) << text.error();
    // At least three of the five words, so a few misheard words do not fail the test.
    EXPECT_GE(words_found(*text, {"quick", "brown", "fox", "lazy", "dog"}), 3) << *text;
}

TEST_F(Recognition, OverlappingRecognitionsEachGetTheirWords)
{
    const auto samples = wav_samples(*speech_);
    // Two recognitions run on the same shared recogniser at once; they must not mix state, so both
    // texts must match.
    auto other = std::async(std::launch::async, [&] { return recognizer_->recognize(samples); });
    const auto text = recognizer_->recognize(samples);
    const auto other_text = other.get();
    ASSERT_TRUE(text && other_text);
    EXPECT_GE(words_found(*text, {"quick", "brown", "fox", "lazy", "dog"}), 3) << *text;
    EXPECT_EQ(*other_text, *text);
}

TEST_F(Recognition, SilenceGivesNoWords)
{
    // One second of silence at 16 kHz must give empty text, not an error.
    const std::vector<std::int16_t> silence(16000, 0);
    const auto text = recognizer_->recognize(silence);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "");
}

}  // namespace
}  // namespace orvik::backend::testing
