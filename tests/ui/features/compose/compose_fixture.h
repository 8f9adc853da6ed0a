#pragma once
// What the Compose tests share: an audio input the test speaks into on a
// clock it moves by hand, scripted transcriptions, and finding the dialog's
// controls by their accessible names.

#include "tests/ui/support/fake_audio_stream.h"
#include "tests/ui/support/manual_timers.h"
#include "ui/features/compose/compose_recorder.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

#include <deque>
#include <optional>

namespace orvik::test {

class ScriptedInput {
public:
    static constexpr int kRate = 48000;

    // The input of the recording running now; null between recordings.
    FakeAudioStream *stream() const { return stream_; }
    // The next opening of the input fails with this text.
    void refuseNextOpening(QString error) { refusal_ = std::move(error); }
    // The transcriptions answer these, in order; "" when none is left.
    void answer(ui::TranscriptionOutcome outcome) { answers_.push_back(std::move(outcome)); }
    const QList<ui::TranscriptionRequest> &requests() const { return requests_; }
    ManualTimers &timers() { return timers_; }

    ui::ComposeRecorder::OpenInput opener()
    {
        return [this]() -> std::expected<std::unique_ptr<ui::AudioStream>, QString> {
            if (refusal_)
                return std::unexpected(*std::exchange(refusal_, std::nullopt));
            auto stream = std::make_unique<FakeAudioStream>(kRate);
            stream_ = stream.get();
            QObject::connect(stream.get(), &QObject::destroyed, [this, raw = stream.get()] {
                if (stream_ == raw)
                    stream_ = nullptr;
            });
            return stream;
        };
    }

    ui::ComposeRecorder::Transcribe transcriber()
    {
        return [this](ui::TranscriptionRequest request) {
            requests_.append(request);
            ui::TranscriptionOutcome next = ui::TranscriptionResult{};
            if (!answers_.empty()) {
                next = answers_.front();
                answers_.pop_front();
            }
            return [](ui::TranscriptionOutcome outcome) -> QCoro::Task<ui::TranscriptionOutcome> {
                co_return outcome;
            }(std::move(next));
        };
    }

    ui::ComposeRecorderOptions options()
    {
        ui::ComposeRecorderOptions options;
        options.limitTimer = timers_.factory();
        options.detector.timerFactory = timers_.factory();
        options.detector.clock = [this] { return timers_.now(); };
        return options;
    }

    // Speech-like sound for `ms`, while the clock moves on.
    void speak(int ms) { play(tone(static_cast<std::size_t>(kRate / 1000 * ms), -12, kRate), ms); }
    // Silence for `ms`, while the clock moves on.
    void pause(int ms) { play(std::vector<float>(static_cast<std::size_t>(kRate / 1000 * ms), 0.0f), ms); }

private:
    void play(const std::vector<float> &samples, int ms)
    {
        // In steps of the detector's polling, so it hears what was said when.
        constexpr int kStep = 100;
        const std::size_t perStep = kRate / 1000 * kStep;
        for (int at = 0; at < ms; at += kStep) {
            if (stream_) {
                const std::size_t from = static_cast<std::size_t>(at) / kStep * perStep;
                const std::size_t to = std::min(samples.size(), from + perStep);
                if (from < to)
                    stream_->feed(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                                     samples.begin() + static_cast<std::ptrdiff_t>(to)));
            }
            timers_.advance(std::min(kStep, ms - at));
        }
    }

    ManualTimers timers_;
    FakeAudioStream *stream_ = nullptr;
    std::optional<QString> refusal_;
    std::deque<ui::TranscriptionOutcome> answers_;
    QList<ui::TranscriptionRequest> requests_;
};

inline ui::TranscriptionResult transcript(const QString &text)
{
    ui::TranscriptionResult result;
    result.text = text;
    return result;
}

// The visible control with this accessible name under `root`, or null.
template <typename T = QWidget> T *byName(const QWidget *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>()) {
        if (candidate->accessibleName() == name && candidate->isVisibleTo(root->window()))
            return candidate;
    }
    return nullptr;
}

// Presses the visible, enabled button named `name`; false when there is none.
inline bool press(const QWidget *root, const QString &name)
{
    QPushButton *button = byName<QPushButton>(root, name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

}  // namespace orvik::test
