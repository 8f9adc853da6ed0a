/*
 * Drives SilenceDetector by hand with an injected clock, a timer whose callback the test keeps and
 * calls, and an analyser that returns samples at a level the test picks. Each
 * ScriptedDetector::run step sets that level, moves the clock on by 100 ms and calls the kept
 * callback once, so one run is one analysis tick. The cases show the threshold staying at -50
 * during calibration. At the first tick after calibration, the threshold becomes the median level
 * plus 6 dB, clamped to -45..-25. After that it only drifts downward, the detector fires once per
 * start, and a restart resets it all.
 */
#include "tests/ui/support/fake_audio_stream.h"
#include "ui/core/audio/silence_detector.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// Drives a detector by hand: the test sets the level the analyser sees and
// advances time tick by tick.
struct ScriptedDetector {
    orvik::test::FakeAudioStream stream;
    qint64 now = 0;
    double level = -60;
    std::function<void()> tick;
    int fired = 0;
    std::unique_ptr<SilenceDetector> detector;

    // Keeps the callback in the owner instead of scheduling it; stop clears it, so run then
    // advances the clock without ticking.
    struct ManualTimer final : IntervalTimer {
        ScriptedDetector *owner;
        explicit ManualTimer(ScriptedDetector *o) : owner(o) {}
        void start(int, std::function<void()> t) override { owner->tick = std::move(t); }
        void stop() override { owner->tick = nullptr; }
    };
    struct LevelAnalyser final : StreamAnalyser {
        ScriptedDetector *owner;
        explicit LevelAnalyser(ScriptedDetector *o) : owner(o) {}
        // Returns 1024 samples at amplitude 10^(dB/20), so -20 dB gives 0.1; at -120 dB or below
        // it returns exact zeros, which the calibration case treats as nothing measured.
        std::vector<float> latestSamples() override
        {
            if (owner->level <= -120)
                return std::vector<float>(1024, 0.0f);
            return std::vector<float>(1024, static_cast<float>(std::pow(10.0, owner->level / 20.0)));
        }
    };

    explicit ScriptedDetector(int silenceMs = 1800)
    {
        SilenceDetectorOptions options;
        options.clock = [this] { return now; };
        options.timerFactory = [this] { return std::make_unique<ManualTimer>(this); };
        options.analyserFactory = [this](AudioStream &, int) { return std::make_unique<LevelAnalyser>(this); };
        detector = std::make_unique<SilenceDetector>(
            stream, [this] { ++fired; }, silenceMs, options);
        detector->start();
    }
    void run(double db, int ticks = 1)
    {
        level = db;
        for (int i = 0; i < ticks; ++i) {
            now += 100;
            if (tick)
                tick();
        }
    }
};

// Seven levels fill calibration with ticks at 100..700 ms, and the tick at 800 ms sets the
// threshold. Sorted -60..-45 gives a median of -50, so -44. All -20 would give -14, clamped to
// -25. All -70 would give -64, raised to -45.
TEST(SilenceDetectorTest, CalibratesOnTheMedianPlusMarginWithinItsClamp)
{
    const struct {
        std::vector<double> levels;
        double threshold;
    } cases[] = {
        {{-60, -58, -55, -50, -48, -47, -45}, -44},  // median element of seven: -50
        {{-20, -20, -20, -20, -20, -20, -20}, -25},
        {{-70, -70, -70, -70, -70, -70, -70}, -45},
        {{-120, -120, -120, -120, -120, -120, -120}, -50},  // nothing measured: the initial threshold stays
    };
    for (const auto &c : cases) {
        ScriptedDetector d;
        for (double l : c.levels)
            d.run(l);
        EXPECT_EQ(d.detector->currentThresholdDb(), -50) << "unchanged during calibration";
        d.run(c.threshold + 1);  // first tick after calibration, heard as voice
        EXPECT_NEAR(d.detector->currentThresholdDb(), c.threshold, 1e-4);
    }
}

TEST(SilenceDetectorTest, EightLevelsFromTheExampleGiveMinusFortyTwo)
{
    ScriptedDetector d;
    // With eight levels the median is the upper middle one, sorted index 4 (-48), and -48 + 6 =
    // -42.
    d.now = -100;  // eight ticks at 0..700 ms all fall inside calibration
    for (double l : {-60.0, -58.0, -55.0, -50.0, -48.0, -47.0, -45.0, -44.0})
        d.run(l);
    d.run(-30);
    EXPECT_NEAR(d.detector->currentThresholdDb(), -42, 1e-4);
}

TEST(SilenceDetectorTest, FiresOnceTheSilenceHasLastedItsLength)
{
    ScriptedDetector d(800);
    // Seven calibration ticks at 100..700 ms; the eighth, at 800 ms, sets -60 + 6 = -54.
    d.run(-60, 8);  // calibration: threshold becomes -54
    d.run(-20, 5);  // speech
    EXPECT_EQ(d.detector->msSinceLastVoice(), 0);
    // The last voice was at 1300 ms; seven quiet ticks reach 2000 ms, 700 ms of silence, one tick
    // short of 800.
    d.run(-70, 7);
    EXPECT_EQ(d.fired, 0);
    d.run(-70, 1);
    EXPECT_EQ(d.fired, 1);
    EXPECT_TRUE(d.detector->hasFired());
}

TEST(SilenceDetectorTest, NeverFiresAgainButKeepsMeasuring)
{
    ScriptedDetector d(800);
    d.run(-60, 8);
    d.run(-20, 5);
    d.run(-70, 8);
    ASSERT_EQ(d.fired, 1);
    d.run(-70, 20);
    d.run(-20, 5);
    d.run(-70, 20);
    EXPECT_EQ(d.fired, 1);
    // Every tick is counted, including the calibration ticks and the ticks after firing: 66 in
    // all.
    EXPECT_EQ(d.detector->sampleCount(), 8 + 5 + 8 + 45);
}

// Calibrated on -30 dB: the threshold starts at -25.
ScriptedDetector &calibratedAtMinus25(ScriptedDetector &d)
{
    // Eight ticks at -30: the first seven calibrate, and the eighth sets -30 + 6 = -24, clamped to
    // -25.
    d.run(-30, 8);
    d.run(-20);
    return d;
}

TEST(SilenceDetectorTest, ThresholdMovesTwoPercentTowardsAQuieterLevel)
{
    ScriptedDetector d;
    calibratedAtMinus25(d);
    EXPECT_NEAR(d.detector->currentThresholdDb(), -25, 1e-4);
    // The target is the level plus the 6 dB margin (-74), approached by 2% per tick: 0.98 × -25 +
    // 0.02 × -74 = -25.98.
    d.run(-80);  // far below: 0.98 * -25 + 0.02 * -74
    EXPECT_NEAR(d.detector->currentThresholdDb(), -25.98, 1e-4);
}

TEST(SilenceDetectorTest, ThresholdNeverFallsBelowTheFloor)
{
    ScriptedDetector d;
    calibratedAtMinus25(d);
    // Given enough quiet ticks, the drift toward -74 stops at the -45 floor.
    d.run(-80, 501);
    EXPECT_NEAR(d.detector->currentThresholdDb(), -45, 1e-4);
}

TEST(SilenceDetectorTest, ThresholdNeverRises)
{
    ScriptedDetector d;
    calibratedAtMinus25(d);
    d.run(-80, 501);
    // Loud ticks after the drift leave -45 in place; the fresh detector below shows that they do
    // not raise -25 either.
    d.run(-10, 10);
    EXPECT_NEAR(d.detector->currentThresholdDb(), -45, 1e-4);
    ScriptedDetector fresh;
    calibratedAtMinus25(fresh);
    fresh.run(-10, 10);
    EXPECT_NEAR(fresh.detector->currentThresholdDb(), -25, 1e-4);
}

TEST(SilenceDetectorTest, BeforeAnyTickTheLevelIsMinusInfinity)
{
    ScriptedDetector d(800);
    // With no samples analysed yet, the level is minus infinity rather than any finite number.
    EXPECT_EQ(d.detector->currentLevelDb(), -INFINITY);
}

TEST(SilenceDetectorTest, RestartBeginsAfresh)
{
    ScriptedDetector d(800);
    d.run(-60, 8);
    d.run(-70, 9);
    EXPECT_EQ(d.fired, 1);
    // Stopping and starting clears the fired flag and puts the threshold back to -50, so the
    // detector calibrates again and can fire a second time.
    d.detector->stop();
    d.detector->start();
    EXPECT_FALSE(d.detector->hasFired());
    EXPECT_EQ(d.detector->currentThresholdDb(), -50);
    d.run(-60, 8);
    d.run(-70, 9);
    EXPECT_EQ(d.fired, 2);
}

}  // namespace
