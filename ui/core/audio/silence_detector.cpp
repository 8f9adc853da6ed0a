/*
 * Calls onSilence once per start when a stream stays at or below an adaptive level threshold for
 * silenceMs. start builds an analyser holding the latest window of samples and a timer that calls
 * tick every kPollIntervalMs; the clock, the timer and the analyser all come from the Options
 * factories. For the first kCalibrationMs, ticks only record levels; their median plus a margin
 * then sets the threshold, which afterwards drifts down towards quieter levels. RingAnalyser keeps
 * the stream's last window samples in a deque.
 */
#include "ui/core/audio/silence_detector.h"

#include "ui/core/audio/level_meter.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace orvik::ui {
namespace {

class RingAnalyser final : public StreamAnalyser {
public:
    RingAnalyser(AudioStream &stream, int window) : window_(static_cast<std::size_t>(window))
    {
        // Appends each sample and drops the oldest beyond window_, so latestSamples returns at
        // most window_ samples.
        connection_ = QObject::connect(&stream, &AudioStream::samples, &stream, [this](const QVector<float> &block) {
            for (const float s : block) {
                ring_.push_back(s);
                if (ring_.size() > window_)
                    ring_.pop_front();
            }
        });
    }
    ~RingAnalyser() override { QObject::disconnect(connection_); }
    std::vector<float> latestSamples() override { return {ring_.begin(), ring_.end()}; }

private:
    std::size_t window_;
    std::deque<float> ring_;
    QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<StreamAnalyser> makeRingAnalyser(AudioStream &stream, int windowSamples)
{
    return std::make_unique<RingAnalyser>(stream, windowSamples);
}

// Any other name, the empty one included, gives the default.
int silenceMsForSensitivity(const QString &sensitivity)
{
    if (sensitivity == QLatin1StringView("short"))
        return 800;
    if (sensitivity == QLatin1StringView("long"))
        return 3000;
    return SilenceDetector::kDefaultSilenceMs;
}

SilenceDetector::SilenceDetector(AudioStream &stream, std::function<void()> onSilence, int silenceMs, Options options)
    : stream_(stream), onSilence_(std::move(onSilence)), silenceMs_(silenceMs), options_(std::move(options)),
      level_(-std::numeric_limits<double>::infinity())
{
}

SilenceDetector::~SilenceDetector()
{
    // Stopping releases the timer and the analyser before the remaining members go.
    stop();
}

void SilenceDetector::start()
{
    if (running_)
        return;
    // Each start makes a fresh analyser and clears calibration, so a restarted detector calibrates
    // again.
    analyser_ = options_.analyserFactory(stream_, kAnalysisWindow);
    startedAt_ = options_.clock();
    lastVoiceAt_ = startedAt_;
    fired_ = false;
    calibration_.clear();
    ticks_ = 0;
    threshold_ = kInitialThresholdDb;
    timer_ = options_.timerFactory();
    running_ = true;
    timer_->start(kPollIntervalMs, [this] { tick(); });
}

void SilenceDetector::stop()
{
    if (!running_)
        return;
    running_ = false;
    if (timer_)
        timer_->stop();
    timer_.reset();
    analyser_.reset();
}

qint64 SilenceDetector::msSinceLastVoice() const
{
    // lastVoiceAt_ is set by start, so this reads 0 only before the first start.
    return lastVoiceAt_ ? options_.clock() - *lastVoiceAt_ : 0;
}

void SilenceDetector::tick()
{
    if (!running_ || !analyser_)
        return;
    ++ticks_;
    const std::vector<float> window = analyser_->latestSamples();
    // Raising the level to the floor lets calibration skip ticks of digital silence.
    level_ = std::max(levelDb(window), kLevelFloorDb);
    const qint64 now = options_.clock();

    if (now - startedAt_ < kCalibrationMs) {
        if (level_ > kLevelFloorDb)
            calibration_.push_back(level_);
        // During calibration every tick counts as voice, so no silence is measured until it ends.
        lastVoiceAt_ = now;
        return;
    }
    if (!calibration_.empty()) {
        std::sort(calibration_.begin(), calibration_.end());
        // With an even count this takes the upper middle value: of four sorted levels, index 2.
        const double median = calibration_[calibration_.size() / 2];
        // If no calibration tick rose above the floor, the list is empty and kInitialThresholdDb
        // stays.
        threshold_ = std::clamp(median + kMarginDb, kFloorDb, kCeilingDb);
        calibration_.clear();
    }
    if (level_ < threshold_ - kMarginDb)
        threshold_ = std::max(0.98 * threshold_ + 0.02 * (level_ + kMarginDb), kFloorDb);
    // Only a level strictly above the threshold counts as voice.
    if (level_ > threshold_) {
        lastVoiceAt_ = now;
        return;
    }
    // fired_ limits this to one call per start, even if voice resumes and silence follows again.
    if (lastVoiceAt_ && now - *lastVoiceAt_ >= silenceMs_ && !fired_) {
        fired_ = true;
        if (onSilence_) {
            try {
                onSilence_();
            } catch (...) {  // the detector's own state must survive a faulty listener
            }
        }
    }
}

}  // namespace orvik::ui
