/*
 * Decodes an in-memory upload to 16 kHz mono 16-bit samples with FFmpeg. decode_audio builds a
 * Decoder, and run() opens the bytes through a custom reader over the span, with probing limited
 * to a container whitelist. It picks the best audio stream and sends each of that stream's packets
 * to the codec, and every decoded frame goes through a resampler into DecodedAudio. At the end the
 * codec and then the resampler are drained. A failure, or going over the sample budget, ends the
 * run with a DecodeError.
 */
#include "backend/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvik::backend {

namespace {

// The containers a client records into. Anything else is refused before a
// demuxer sees it, which keeps FFmpeg's rarely used parsers out of reach of
// uploads.
constexpr const char *accepted_formats = "matroska,webm,wav,ogg";
// Size of the buffer av_malloc'd in open(); after that the IO context holds it, and
// IoContextDeleter frees it.
constexpr int io_buffer_size = 32 * 1024;
// Sample rates a recording may declare. The resampler's set-up grows with
// the ratio to 16 kHz: a WAV header claiming 2 GHz made a few bytes of
// upload cost the server many seconds.
constexpr int lowest_input_rate = 1000;
constexpr int highest_input_rate = 384000;

// av_strerror writes into a zeroed stack buffer, so the text is terminated even for an unknown
// code.
std::string av_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Serves the upload to FFmpeg as if it were a file; position is the read offset, and seek keeps it
// within 0..data.size().
struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;

    static int read(void *opaque, std::uint8_t *buffer, int size)
    {
        auto *self = static_cast<MemoryReader *>(opaque);
        // position never exceeds data.size(), so left cannot underflow.
        const std::size_t left = self->data.size() - self->position;
        if (left == 0)
            return AVERROR_EOF;
        // Copies at most size bytes. With 5000 bytes left and a 32768-byte request, 5000 are
        // copied, and the next call returns EOF.
        const std::size_t count = std::min<std::size_t>(left, static_cast<std::size_t>(size));
        std::memcpy(buffer, self->data.data() + self->position, count);
        self->position += count;
        return static_cast<int>(count);
    }

    static std::int64_t seek(void *opaque, std::int64_t offset, int whence)
    {
        auto *self = static_cast<MemoryReader *>(opaque);
        const auto size = static_cast<std::int64_t>(self->data.size());
        // AVSEEK_SIZE asks only for the total size and leaves position unchanged.
        if (whence & AVSEEK_SIZE)
            return size;
        std::int64_t target = offset;
        // AVSEEK_FORCE is only a hint, so it is masked off; an unknown whence gives EINVAL.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target += static_cast<std::int64_t>(self->position); break;
        case SEEK_END: target += size; break;
        default: return AVERROR(EINVAL);
        }
        // Targets outside the data are refused rather than clamped; exactly size is allowed, and
        // read then reports EOF.
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        self->position = static_cast<std::size_t>(target);
        return target;
    }
};

struct IoContextDeleter {
    // avio_context_free does not free the buffer, so it is freed first through io->buffer, the
    // context's current pointer.
    void operator()(AVIOContext *io) const
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatDeleter {
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct ResamplerDeleter {
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

DecodeError unreadable(const std::string &what)
{
    return {DecodeError::Kind::unreadable, what};
}

// Used once per upload: run() drives the whole decode. Copying is deleted because the object owns
// FFmpeg contexts and a channel layout that the destructor releases.
class Decoder {
public:
    // The cap is counted in output samples: 900 seconds gives 900 × 16000 = 14,400,000.
    Decoder(std::span<const std::uint8_t> bytes, double max_seconds)
        : reader_{bytes}, max_samples_(static_cast<std::size_t>(max_seconds * recognition_sample_rate))
    {
    }
    ~Decoder() { av_channel_layout_uninit(&input_layout_); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    std::expected<DecodedAudio, DecodeError> run()
    {
        if (auto opened = open(); !opened)
            return std::unexpected(opened.error());
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet || !frame_)
            return std::unexpected(unreadable("out of memory"));

        int rc = 0;
        // Packets from other streams are only unreferenced; each packet is unreferenced so the
        // next av_read_frame starts from an empty one.
        while ((rc = av_read_frame(format_.get(), packet.get())) >= 0) {
            if (packet->stream_index == stream_index_) {
                if (auto sent = send(packet.get()); !sent) {
                    av_packet_unref(packet.get());
                    return std::unexpected(sent.error());
                }
            }
            av_packet_unref(packet.get());
        }
        // The read loop must end on EOF; any other negative code means the container broke off.
        if (rc != AVERROR_EOF)
            return std::unexpected(unreadable("could not read the recording: " + av_error_text(rc)));
        // A null packet makes the decoder release the frames it still holds. Then the resampler's
        // buffered samples are flushed.
        if (auto drained = send(nullptr); !drained)
            return std::unexpected(drained.error());
        if (auto flushed = flush_resampler(); !flushed)
            return std::unexpected(flushed.error());
        return std::move(audio_);
    }

private:
    std::expected<void, DecodeError> open()
    {
        auto *buffer = static_cast<std::uint8_t *>(av_malloc(io_buffer_size));
        if (!buffer)
            return std::unexpected(unreadable("out of memory"));
        // If avio_alloc_context fails, nothing owns the buffer yet, so it is freed by hand.
        io_.reset(
            avio_alloc_context(buffer, io_buffer_size, 0, &reader_, &MemoryReader::read, nullptr, &MemoryReader::seek));
        if (!io_) {
            av_free(buffer);
            return std::unexpected(unreadable("out of memory"));
        }
        AVFormatContext *format = avformat_alloc_context();
        if (!format)
            return std::unexpected(unreadable("out of memory"));
        format->pb = io_.get();
        // AVFMT_FLAG_CUSTOM_IO keeps avformat_close_input from closing pb, which io_ owns.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The whitelist restricts probing to the accepted containers; av_strdup gives the context
        // its own copy.
        format->format_whitelist = av_strdup(accepted_formats);
        // A null URL means the input comes only from pb.
        int rc = avformat_open_input(&format, nullptr, nullptr, nullptr);
        if (rc < 0)  // avformat_open_input frees the context on failure
            return std::unexpected(unreadable("not a WAV, WebM or Ogg recording (" + av_error_text(rc) + ")"));
        // format_ takes ownership only after a successful open, because a failed open has already
        // freed the context.
        format_.reset(format);
        if ((rc = avformat_find_stream_info(format, nullptr)) < 0)
            return std::unexpected(unreadable("could not read the recording: " + av_error_text(rc)));

        const AVCodec *codec = nullptr;
        // av_find_best_stream also hands back the decoder for the chosen stream through codec.
        stream_index_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_index_ < 0 || !codec)
            return std::unexpected(unreadable("the recording holds no audio the server can decode"));
        const AVStream *stream = format->streams[stream_index_];
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_)
            return std::unexpected(unreadable("out of memory"));
        if ((rc = avcodec_parameters_to_context(codec_.get(), stream->codecpar)) < 0)
            return std::unexpected(unreadable("unsupported audio: " + av_error_text(rc)));
        // Gives the decoder the stream's time base for interpreting packet timestamps.
        codec_->pkt_timebase = stream->time_base;
        if ((rc = avcodec_open2(codec_.get(), codec, nullptr)) < 0)
            return std::unexpected(unreadable("unsupported audio: " + av_error_text(rc)));
        return {};
    }

    // Sends one packet, or null to drain, and converts every frame that comes out. Each frame is
    // unreferenced after conversion so frame_ can be reused.
    std::expected<void, DecodeError> send(const AVPacket *packet)
    {
        int rc = avcodec_send_packet(codec_.get(), packet);
        // AVERROR_EOF here means the decoder was already drained, which is not an error.
        if (rc < 0 && rc != AVERROR_EOF)
            return std::unexpected(unreadable("damaged audio: " + av_error_text(rc)));
        while ((rc = avcodec_receive_frame(codec_.get(), frame_.get())) >= 0) {
            auto converted = convert(frame_.get());
            av_frame_unref(frame_.get());
            if (!converted)
                return converted;
        }
        // EAGAIN means the decoder wants more input and EOF means it is fully drained; both end
        // the loop normally.
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return std::unexpected(unreadable("damaged audio: " + av_error_text(rc)));
        return {};
    }

    std::expected<void, DecodeError> make_resampler(const AVFrame *frame)
    {
        // Checked before the resampler is set up: 8000 Hz passes, while 500 Hz and 2,000,000,000
        // Hz are refused.
        if (frame->sample_rate < lowest_input_rate || frame->sample_rate > highest_input_rate)
            return std::unexpected(
                unreadable("unsupported sample rate of " + std::to_string(frame->sample_rate) + " Hz"));
        AVChannelLayout in_layout{};
        // When the frame has no usable layout, the larger of the frame's and the codec's channel
        // counts picks FFmpeg's default layout for that many channels, e.g. 2 gives stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
            const int channels = std::max(frame->ch_layout.nb_channels, codec_->ch_layout.nb_channels);
            if (channels <= 0)
                return std::unexpected(unreadable("the recording does not say how many channels it has"));
            av_channel_layout_default(&in_layout, channels);
        } else if (av_channel_layout_copy(&in_layout, &frame->ch_layout) < 0) {
            return std::unexpected(unreadable("out of memory"));
        }
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *swr = nullptr;
        // Output is always mono S16 at recognition_sample_rate; the input side takes the frame's
        // format, rate and layout.
        int rc = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, recognition_sample_rate, &in_layout,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        // in_layout is released on both the success and the failure path.
        av_channel_layout_uninit(&in_layout);
        if (rc < 0 || (rc = swr_init(swr)) < 0) {
            swr_free(&swr);
            return std::unexpected(unreadable("could not convert the audio: " + av_error_text(rc)));
        }
        resampler_.reset(swr);
        // Records what this resampler was built for so same_input_format can spot a change; it
        // stores the frame's own layout, not a substituted default.
        input_format_ = frame->format;
        input_rate_ = frame->sample_rate;
        av_channel_layout_uninit(&input_layout_);
        if (av_channel_layout_copy(&input_layout_, &frame->ch_layout) < 0)
            return std::unexpected(unreadable("out of memory"));
        return {};
    }

    std::expected<void, DecodeError> append(const std::uint8_t **input, int input_samples)
    {
        // Grows the vector by everything the resampler might emit plus 32 spare samples, converts
        // into that tail, then shrinks it to what was produced. For example, 960 input samples at
        // 48 kHz yield about 320 at 16 kHz.
        const int capacity = swr_get_out_samples(resampler_.get(), input_samples) + 32;
        const std::size_t start = audio_.samples.size();
        audio_.samples.resize(start + static_cast<std::size_t>(capacity));
        // Mono packed S16 is a single plane, so one pointer into the int16 vector is enough.
        auto *out = reinterpret_cast<std::uint8_t *>(audio_.samples.data() + start);
        const int produced = swr_convert(resampler_.get(), &out, capacity, input, input_samples);
        if (produced < 0) {
            audio_.samples.resize(start);
            return std::unexpected(unreadable("could not convert the audio: " + av_error_text(produced)));
        }
        audio_.samples.resize(start + static_cast<std::size_t>(produced));
        // The cap is checked after conversion, so a recording whose output passes max_samples_ is
        // refused as too_long, not cut.
        if (audio_.samples.size() > max_samples_)
            return std::unexpected(DecodeError{DecodeError::Kind::too_long, "the recording is too long"});
        return {};
    }

    // A chained Ogg file can change its channels, rate or sample format
    // from one frame to the next: the resampler is built for the format it
    // is fed, so a new one takes over (after the old one is drained) when
    // the format changes.
    std::expected<void, DecodeError> convert(const AVFrame *frame)
    {
        // The old resampler is flushed first, so samples it buffered in the old format are emitted
        // before the new one starts.
        if (!resampler_ || !same_input_format(frame)) {
            if (auto flushed = flush_resampler(); !flushed)
                return flushed;
            if (auto made = make_resampler(frame); !made)
                return made;
        }
        // extended_data has one pointer per plane for planar formats and one for packed formats,
        // the shape swr_convert reads.
        return append(const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
    }

    bool same_input_format(const AVFrame *frame) const
    {
        return frame->format == input_format_ && frame->sample_rate == input_rate_ &&
               av_channel_layout_compare(&frame->ch_layout, &input_layout_) == 0;
    }

    // Calls append with no input until a round adds no samples, which empties whatever the
    // resampler still buffers.
    std::expected<void, DecodeError> flush_resampler()
    {
        if (!resampler_)
            return {};  // no audio frames at all: an empty recording
        for (;;) {
            const std::size_t before = audio_.samples.size();
            if (auto appended = append(nullptr, 0); !appended)
                return appended;
            if (audio_.samples.size() == before)
                return {};
        }
    }

    MemoryReader reader_;
    const std::size_t max_samples_;
    // Members are destroyed in reverse order, so format_, codec_, resampler_ and frame_ go before
    // io_, which format_ reads through.
    std::unique_ptr<AVIOContext, IoContextDeleter> io_;
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    int stream_index_ = -1;
    // What the current resampler was built for.
    int input_format_ = AV_SAMPLE_FMT_NONE;
    int input_rate_ = 0;
    // The destructor releases this, and make_resampler releases it before each new copy.
    AVChannelLayout input_layout_{};
    DecodedAudio audio_;
};

}  // namespace

std::expected<DecodedAudio, DecodeError> decode_audio(std::span<const std::uint8_t> bytes, double max_seconds)
{
    // An empty span is refused before FFmpeg is touched.
    if (bytes.empty())
        return std::unexpected(unreadable("the recording is empty"));
    // Sets FFmpeg's log level for the whole process, on every call.
    av_log_set_level(AV_LOG_QUIET);
    return Decoder(bytes, max_seconds).run();
}

}  // namespace orvik::backend
