// Decodes a recording of any format FFmpeg reads, for orvik-cli, developer
// builds and tests that play a file in place of the microphone.

#include "ui/media/ffmpeg_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace orvik::ui::media {
namespace {

// Owns the FFmpeg objects of one decode, so they are released on every return path of
// decodeAudioFile; FFmpeg's free functions accept the still-null pointers of a decode that failed
// early.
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

// Returns mono 32-bit float samples at `rate`, or a message naming the path and the step that
// failed.
std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate)
{
    Decoder d;
    const QByteArray file = path.toUtf8();
    if (const int rc = avformat_open_input(&d.format, file.constData(), nullptr, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not open %1").arg(path), rc));
    if (const int rc = avformat_find_stream_info(d.format, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not read %1").arg(path), rc));
    const AVCodec *codec = nullptr;
    // Picks FFmpeg's preferred audio stream and its decoder; packets from other streams are
    // dropped unread.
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
            // An unspecified channel order is replaced by the default layout for the same channel
            // count, so swresample gets a usable layout.
            if (in.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&in, in.nb_channels);
            AVChannelLayout mono;
            av_channel_layout_default(&mono, 1);
            if (swr_alloc_set_opts2(&d.resampler, &mono, AV_SAMPLE_FMT_FLT, rate, &in, d.codec->sample_fmt,
                                    d.codec->sample_rate, 0, nullptr) < 0 ||
                swr_init(d.resampler) < 0)
                return -1;
        }
        // Grows the output by swresample's estimate plus a margin of 32, then trims it to what
        // swr_convert wrote; a negative result leaves the vector as it was.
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
    // After each packet, every frame the decoder has ready is drained before the next read.
    while (av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == index)
            avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
        if (!drainFrames())
            return std::unexpected(QStringLiteral("could not convert the audio of %1").arg(path));
    }
    // A null packet switches the decoder to draining, so the next drain returns the frames it
    // still buffers.
    avcodec_send_packet(d.codec, nullptr);
    if (!drainFrames())
        return std::unexpected(QStringLiteral("could not convert the audio of %1").arg(path));
    // What the resampler still holds; it may keep a few samples it can
    // never give out, so stop once a flush produces nothing.
    if (d.resampler) {
        // Converting no input flushes buffered samples; when no frame was ever decoded there is no
        // resampler and the result is empty.
        while (convert(nullptr, 0) > 0) {
        }
    }
    return out;
}

}  // namespace orvik::ui::media
