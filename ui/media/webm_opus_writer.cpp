// WebM/Opus written in memory by FFmpeg's muxer with libopus.

#include "ui/media/ffmpeg_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace orvik::ui::media {
namespace {

// The container is written to memory; the muxer seeks back to fill in the
// duration and cue positions when it closes.
struct MemoryOutput {
    QByteArray bytes;
    qint64 position = 0;

    // Writes at the current position and grows the array only when the write runs past its end, so
    // a rewrite after a seek overwrites bytes in place.
    static int write(void *opaque, uint8_t *data, int size)  // FFmpeg 5 passes a non-const buffer
    {
        auto *out = static_cast<MemoryOutput *>(opaque);
        const qint64 end = out->position + size;
        if (end > out->bytes.size())
            out->bytes.resize(end);
        std::memcpy(out->bytes.data() + out->position, data, static_cast<size_t>(size));
        out->position = end;
        return size;
    }
    // AVSEEK_FORCE is masked off, and AVSEEK_SIZE reports the byte count without moving; the other
    // modes return the new position.
    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *out = static_cast<MemoryOutput *>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return out->bytes.size();
        case SEEK_SET: out->position = offset; break;
        case SEEK_CUR: out->position += offset; break;
        case SEEK_END: out->position = out->bytes.size() + offset; break;
        default: return -1;
        }
        return out->position;
    }
};

// Takes mono float samples at inputRate, resamples them to kOpusRate when the rates differ, queues
// them in a FIFO and encodes fixed frames into a WebM file muxed into `output`. push may be called
// any number of times; once finish has run, both push and finish return an error.
struct WebmOpusWriter final : WebmOpusEncoder {
    std::expected<void, QString> push(std::span<const float> samples) override;
    std::expected<QByteArray, QString> finish() override;

    MemoryOutput output;
    AVFormatContext *format = nullptr;
    AVIOContext *io = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVAudioFifo *fifo = nullptr;
    SwrContext *resampler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    int inputRate = kOpusRate;
    qint64 pts = 0;
    bool finished = false;

    // The IO context and its buffer are freed separately because the format context is marked as
    // using custom IO and does not free them.
    ~WebmOpusWriter() override
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        avcodec_free_context(&codec);
        if (format)
            avformat_free_context(format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    std::expected<void, QString> writePackets()
    {
        while (true) {
            // EAGAIN means the encoder wants more input and EOF that it has been fully flushed;
            // both end the loop without error.
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return std::unexpected(avError(QStringLiteral("could not encode audio"), rc));
            // Codec timestamps count samples; the muxer may have changed the stream time base in
            // avformat_write_header, so every packet is rescaled to it.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int wrc = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (wrc < 0)
                return std::unexpected(avError(QStringLiteral("could not write audio"), wrc));
        }
    }

    // Encodes full 20 ms frames from the queue; with `all`, also the short
    // remainder at the end of the recording.
    std::expected<void, QString> encodeQueued(bool all)
    {
        const int frameSize = codec->frame_size;
        // If frame_size is 960 and 2500 samples are queued, two frames go out and 580 stay; with
        // `all`, those 580 go out as a short last frame.
        while (av_audio_fifo_size(fifo) >= frameSize || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(fifo));
            // The previous buffer may still be referenced by the encoder, and av_frame_get_buffer
            // needs a frame without one, so it is released first.
            av_frame_unref(frame);
            frame->nb_samples = n;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
            if (const int rc = av_frame_get_buffer(frame, 0); rc < 0)
                return std::unexpected(avError(QStringLiteral("could not allocate an audio frame"), rc));
            av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->data), n);
            // pts advances by the sample count because the codec time base is one sample.
            frame->pts = pts;
            pts += n;
            if (const int rc = avcodec_send_frame(codec, frame); rc < 0)
                return std::unexpected(avError(QStringLiteral("could not encode audio"), rc));
            if (auto written = writePackets(); !written)
                return written;
        }
        return {};
    }
};

std::expected<void, QString> WebmOpusWriter::push(std::span<const float> samples)
{
    auto &d = *this;
    if (d.finished)
        return std::unexpected(QStringLiteral("the recording is already finished"));
    if (samples.empty())
        return {};
    if (d.resampler) {
        // Converted output goes through a temporary vector sized by swresample's estimate plus 32
        // samples.
        const int capacity = swr_get_out_samples(d.resampler, static_cast<int>(samples.size())) + 32;
        std::vector<float> out(static_cast<std::size_t>(capacity));
        auto *outData = reinterpret_cast<uint8_t *>(out.data());
        const auto *inData = reinterpret_cast<const uint8_t *>(samples.data());
        const int produced = swr_convert(d.resampler, &outData, capacity, &inData, static_cast<int>(samples.size()));
        if (produced < 0)
            return std::unexpected(avError(QStringLiteral("could not resample audio"), produced));
        void *data[] = {out.data()};
        av_audio_fifo_write(d.fifo, data, produced);
    } else {
        // av_audio_fifo_write takes non-const pointers but only reads the samples.
        void *data[] = {const_cast<float *>(samples.data())};
        av_audio_fifo_write(d.fifo, data, static_cast<int>(samples.size()));
    }
    return d.encodeQueued(false);
}

std::expected<QByteArray, QString> WebmOpusWriter::finish()
{
    auto &d = *this;
    if (d.finished)
        return std::unexpected(QStringLiteral("the recording is already finished"));
    // Set before any step that can fail, so a failed finish cannot be retried.
    d.finished = true;
    if (d.resampler) {
        // Drain what the resampler still holds back.
        std::vector<float> out(4096);
        auto *outData = reinterpret_cast<uint8_t *>(out.data());
        const int produced = swr_convert(d.resampler, &outData, static_cast<int>(out.size()), nullptr, 0);
        if (produced > 0) {
            void *data[] = {out.data()};
            av_audio_fifo_write(d.fifo, data, produced);
        }
    }
    if (auto encoded = d.encodeQueued(true); !encoded)
        return std::unexpected(encoded.error());
    // A null frame starts the encoder flush; writePackets then writes the remaining packets until
    // AVERROR_EOF.
    avcodec_send_frame(d.codec, nullptr);
    if (auto written = d.writePackets(); !written)
        return std::unexpected(written.error());
    // Writing the trailer seeks back through MemoryOutput::seek to fill in the duration and cue
    // positions.
    if (const int rc = av_write_trailer(d.format); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not finish the WebM container"), rc));
    // Pushes what is left in the 64 KiB IO buffer through MemoryOutput::write, so output.bytes
    // holds the whole file.
    avio_flush(d.io);
    return d.output.bytes;
}

}  // namespace

std::expected<std::unique_ptr<WebmOpusEncoder>, QString> createWebmOpusWriter(int inputRate, int bitRate)
{
    if (inputRate <= 0)
        return std::unexpected(QStringLiteral("the input sample rate must be positive"));
    if (bitRate < WebmOpusEncoder::kMinBitRate || bitRate > WebmOpusEncoder::kMaxBitRate)
        return std::unexpected(QStringLiteral("the Opus bit rate must be between %1 and %2 bits per second")
                                   .arg(WebmOpusEncoder::kMinBitRate)
                                   .arg(WebmOpusEncoder::kMaxBitRate));
    // Every early return below destroys d, which frees whatever was set up so far.
    auto d = std::make_unique<WebmOpusWriter>();
    d->inputRate = inputRate;

    const AVCodec *opus = avcodec_find_encoder_by_name("libopus");
    if (!opus)
        return std::unexpected(QStringLiteral("the Opus encoder is not available"));
    if (const int rc = avformat_alloc_output_context2(&d->format, nullptr, "webm", nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not create the WebM container"), rc));

    d->codec = avcodec_alloc_context3(opus);
    d->codec->sample_rate = WebmOpusEncoder::kOpusRate;
    d->codec->sample_fmt = AV_SAMPLE_FMT_FLT;
    av_channel_layout_default(&d->codec->ch_layout, 1);
    d->codec->bit_rate = bitRate;
    d->codec->time_base = AVRational{1, WebmOpusEncoder::kOpusRate};
    // The Opus options must be set before avcodec_open2; the chosen frame duration fixes
    // codec->frame_size, which the FIFO size and encodeQueued depend on.
    av_opt_set(d->codec->priv_data, "application", "voip", 0);
    av_opt_set(d->codec->priv_data, "frame_duration", "20", 0);
    // When the container wants global headers, the encoder puts its header into extradata, which
    // avcodec_parameters_from_context then copies to the track.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(d->codec, opus, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not open the Opus encoder"), rc));

    d->stream = avformat_new_stream(d->format, nullptr);
    if (!d->stream)
        return std::unexpected(QStringLiteral("could not add the audio track"));
    avcodec_parameters_from_context(d->stream->codecpar, d->codec);
    d->stream->time_base = d->codec->time_base;

    constexpr int kIoBuffer = 64 * 1024;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBuffer));
    // The writable context has no read callback; its opaque pointer is &d->output, which lives
    // inside the heap-allocated writer and so keeps its address for the writer's lifetime.
    d->io = avio_alloc_context(buffer, kIoBuffer, 1, &d->output, nullptr, &MemoryOutput::write, &MemoryOutput::seek);
    d->format->pb = d->io;
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (const int rc = avformat_write_header(d->format, nullptr); rc < 0)
        return std::unexpected(avError(QStringLiteral("could not start the WebM container"), rc));

    // The FIFO starts with room for four frames and is enlarged by av_audio_fifo_write when
    // needed.
    d->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 1, d->codec->frame_size * 4);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->fifo || !d->frame || !d->packet)
        return std::unexpected(QStringLiteral("out of memory"));

    // Without a resampler, push writes the caller's samples straight into the FIFO.
    if (inputRate != WebmOpusEncoder::kOpusRate) {
        AVChannelLayout mono;
        av_channel_layout_default(&mono, 1);
        if (swr_alloc_set_opts2(&d->resampler, &mono, AV_SAMPLE_FMT_FLT, WebmOpusEncoder::kOpusRate, &mono,
                                AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr) < 0 ||
            swr_init(d->resampler) < 0)
            return std::unexpected(QStringLiteral("could not set up resampling to 48 kHz"));
    }
    return d;
}

}  // namespace orvik::ui::media
