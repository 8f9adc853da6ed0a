#pragma once
// Ends a recording after a pause: learns the room's noise level during the
// first 800 ms, then fires once when the signal has stayed below the
// threshold for the configured silence length.

#include "ui/core/audio/audio_stream.h"
#include "ui/core/base/clock.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvik::ui {

// Latest time-domain samples of a stream, as an analyser node would give.
class StreamAnalyser {
public:
    virtual ~StreamAnalyser() = default;
    // The most recent samples, at most the window length, oldest first.
    virtual std::vector<float> latestSamples() = 0;
};

using StreamAnalyserFactory = std::function<std::unique_ptr<StreamAnalyser>(AudioStream &, int windowSamples)>;

// The default analyser: a ring of the stream's latest samples.
std::unique_ptr<StreamAnalyser> makeRingAnalyser(AudioStream &stream, int windowSamples);

struct SilenceDetectorOptions {
    MonotonicClock clock = steadyClock();
    IntervalTimerFactory timerFactory = makeQtIntervalTimer;
    StreamAnalyserFactory analyserFactory = makeRingAnalyser;
};

class SilenceDetector {
public:
    static constexpr double kInitialThresholdDb = -50.0;
    static constexpr double kMarginDb = 6.0;
    static constexpr double kCeilingDb = -25.0;
    static constexpr double kFloorDb = -45.0;
    static constexpr int kDefaultSilenceMs = 1800;
    static constexpr int kPollIntervalMs = 100;
    static constexpr int kCalibrationMs = 800;
    static constexpr int kAnalysisWindow = 1024;
    static constexpr double kLevelFloorDb = -120.0;

    using Options = SilenceDetectorOptions;

    SilenceDetector(AudioStream &stream, std::function<void()> onSilence, int silenceMs = kDefaultSilenceMs,
                    Options options = {});
    ~SilenceDetector();

    void start();
    void stop();

    double currentLevelDb() const { return level_; }
    double currentThresholdDb() const { return threshold_; }
    qint64 msSinceLastVoice() const;
    int sampleCount() const { return ticks_; }
    bool hasFired() const { return fired_; }

private:
    void tick();

    AudioStream &stream_;
    std::function<void()> onSilence_;
    int silenceMs_;
    Options options_;
    std::unique_ptr<IntervalTimer> timer_;
    std::unique_ptr<StreamAnalyser> analyser_;
    bool running_ = false;
    bool fired_ = false;
    qint64 startedAt_ = 0;
    std::optional<qint64> lastVoiceAt_;
    std::vector<double> calibration_;
    double threshold_ = kInitialThresholdDb;
    double level_;
    int ticks_ = 0;
};

// Silence lengths of the sensitivity setting: "short", "medium", "long".
int silenceMsForSensitivity(const QString &sensitivity);

}  // namespace orvik::ui
