#include "ui/core/audio/file_audio_stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace orvik::ui {
namespace {

QString avError(const QString &what, int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return what + QStringLiteral(": ") + QString::fromUtf8(buffer);
}

struct Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

}  // namespace

std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate)
{
    Decoder d;
    const QByteArray file = path.toUtf8();
    if (const int rc = avformat_open_input(&d.format, file.constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not open %1").arg(path), rc));
    if (const int rc = avformat_find_stream_info(d.format, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not read %1").arg(path), rc));
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return std::unexpected(QStringLiteral("%1 holds no audio").arg(path));
    d.codec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(d.codec, d.format->streams[index]->codecpar);
    d.codec->pkt_timebase = d.format->streams[index]->time_base;
    if (const int rc = avcodec_open2(d.codec, codec, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not decode %1").arg(path), rc));

    std::vector<float> out;
    // The number of samples produced, or -1 on failure.
    auto convert = [&](const uint8_t **data, int count) -> int {
        if (!d.resampler) {
            AVChannelLayout in = d.codec->ch_layout;
            if (in.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, in.nb_channels);
            AVChannelLayout mono;
            av_channel_layout_default(&mono, 1);
            if (swr_alloc_set_opts2(&d.resampler, &mono, AV_SAMPLE_FMT_FLT, rate, &in, d.codec->sample_fmt,
                                    d.codec->sample_rate, 0, nullptr) < 0 ||
                swr_init(d.resampler) < 0)
                return -1;
        }
        const int capacity = swr_get_out_samples(d.resampler, count) + 32;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(capacity));
        auto *dest = reinterpret_cast<uint8_t *>(out.data() + at);
        const int produced = swr_convert(d.resampler, &dest, capacity, data, count);
        out.resize(at + static_cast<std::size_t>(std::max(0, produced)));
        return produced;
    };
    auto drainFrames = [&]() -> bool {
        while (avcodec_receive_frame(d.codec, d.frame) == 0) {
            if (convert(const_cast<const uint8_t **>(d.frame->extended_data), d.frame->nb_samples) < 0)
                return false;
        }
        return true;
    };
    while (av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == index)
            avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (!drainFrames())
            return std::unexpected(QStringLiteral("could not convert the audio of %1").arg(path));
    }
    avcodec_send_packet(d.codec, nullptr);
    if (!drainFrames())
        return std::unexpected(QStringLiteral("could not convert the audio of %1").arg(path));
    // What the resampler still holds; it may keep a few samples it can
    // never give out, so stop once a flush produces nothing.
    if (d.resampler) {
        while (convert(nullptr, 0) > 0) {
        }
    }
    return out;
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
    if (!live_)
        return;
    if (position_ >= samples_.size()) {
        timer_.stop();
        live_ = false;
        emit ended();
        return;
    }
    const std::size_t n = std::min<std::size_t>(kBlock, samples_.size() - position_);
    QVector<float> block(samples_.begin() + static_cast<std::ptrdiff_t>(position_),
                         samples_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
    position_ += n;
    emit samples(block);
}

void FileAudioStream::stopTracks()
{
    timer_.stop();
    live_ = false;
}

}  // namespace orvik::ui
