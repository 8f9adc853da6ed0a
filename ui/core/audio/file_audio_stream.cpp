/*
 * Plays decoded samples through the AudioStream signals. A timer emits blocks of kBlock samples,
 * each 20 ms at 48 kHz, either every 20 ms or as fast as the event loop turns. It signals ended
 * once the samples run out.
 */
#include "ui/core/audio/file_audio_stream.h"

#include "ui/core/audio/media_codecs.h"

namespace orvik::ui {

std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate)
{
    const auto &codecs = loadMediaCodecs();
    if (!codecs)
        return std::unexpected(codecs.error());
    return (*codecs)->decodeAudioFile(path, rate);
}

FileAudioStream::FileAudioStream(std::vector<float> samples, Pace pace, QObject *parent)
    : AudioStream(parent), samples_(std::move(samples))
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FileAudioStream::deliverNext);
    // Real time: one 20 ms block every 20 ms; fast: a block per event-loop turn.
    timer_.start(pace == Pace::RealTime ? 20 : 0);
}

std::expected<std::unique_ptr<FileAudioStream>, QString> FileAudioStream::open(const QString &path, Pace pace)
{
    auto samples = decodeAudioFile(path, kSampleRate);
    if (!samples)
        return std::unexpected(samples.error());
    return std::make_unique<FileAudioStream>(std::move(*samples), pace);
}

void FileAudioStream::deliverNext()
{
    // After stopTracks or the end of the samples, pending ticks do nothing, so ended is never
    // emitted after stopTracks.
    if (!live_)
        return;
    if (position_ >= samples_.size()) {
        timer_.stop();
        live_ = false;
        Q_EMIT ended();
        return;
    }
    // The last block may be short: 2000 samples give blocks of 960, 960 and 80, and the tick after
    // that emits ended.
    const std::size_t n = std::min<std::size_t>(kBlock, samples_.size() - position_);
    QVector<float> block(samples_.begin() + static_cast<std::ptrdiff_t>(position_),
                         samples_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
    position_ += n;
    Q_EMIT samples(block);
}

void FileAudioStream::stopTracks()
{
    timer_.stop();
    live_ = false;
}

}  // namespace orvik::ui
