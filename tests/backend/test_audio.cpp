/*
 * Builds test recordings: sine tones, 16-bit PCM WAV bytes written field by field, and Opus
 * streams encoded and muxed in memory through FFmpeg's libraries. Speech and Ogg tones come from
 * running the flite and ffmpeg programs and reading their output file back from a temporary
 * directory. Those two return nothing when the program is absent or fails. wav_samples undoes
 * wav_file by skipping everything up to the sample data. Any FFmpeg library step in opus_file that
 * returns a negative code throws, naming the step.
 */
#include "test_audio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "backend_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvik::backend::testing {

namespace {

// Appends the low `bytes` bytes of `value`, lowest first. For example, 16 over 2 bytes gives 0x10
// then 0x00.
void put_le(std::string &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// FFmpeg calls report failure as a negative code; this turns that into an exception naming the
// step.
void check(int rc, const char *what)
{
    if (rc < 0)
        throw std::runtime_error(std::string("opus test encoder: ") + what + " failed");
}

// Write callback for the in-memory IO context; `opaque` is the output string. Returning `size`
// tells the muxer every byte was taken.
int write_to_string(void *opaque, std::uint8_t *data, int size)
{
    static_cast<std::string *>(opaque)->append(reinterpret_cast<const char *>(data), static_cast<std::size_t>(size));
    return size;
}

}  // namespace

std::vector<std::int16_t> tone(double seconds, int sample_rate)
{
    // Length is seconds times rate, truncated: 0.25 s at 16000 Hz gives 4000 samples. An amplitude
    // of 8000 stays well inside the 16-bit range.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * sample_rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / sample_rate));
    return samples;
}

std::string wav_file(const std::vector<std::int16_t> &samples, int sample_rate, int channels)
{
    // Two bytes per value; for stereo, `samples` holds both channels interleaved.
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // RIFF size is the file size less the 8 bytes of tag and size field. The header is 44 bytes,
    // so it is 36 plus the data.
    put_le(out, 36 + data_bytes, 4);
    out += "WAVEfmt ";
    // fmt chunk of 16 bytes, format code 1 (PCM).
    put_le(out, 16, 4);
    put_le(out, 1, 2);
    put_le(out, static_cast<std::uint32_t>(channels), 2);
    put_le(out, static_cast<std::uint32_t>(sample_rate), 4);
    // Byte rate: 16000 Hz mono at 2 bytes per sample is 32000.
    put_le(out, static_cast<std::uint32_t>(sample_rate * channels * 2), 4);
    // Block align is the bytes per sample frame: 2 for mono, 4 for stereo.
    put_le(out, static_cast<std::uint32_t>(channels * 2), 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data_bytes, 4);
    out.append(reinterpret_cast<const char *>(samples.data()), data_bytes);
    return out;
}

std::string opus_file(const std::vector<std::int16_t> &samples, const std::string &container)
{
    std::string bytes;
    AVFormatContext *oc = nullptr;
    // The container name ("webm" or "ogg") picks the muxer.
    check(avformat_alloc_output_context2(&oc, nullptr, container.c_str(), nullptr), "muxer");
    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        throw std::runtime_error("libopus encoder missing");
    AVCodecContext *c = avcodec_alloc_context3(codec);
    // The encoder is fixed at 16 kHz mono 16-bit, so callers must pass samples in that form.
    c->sample_rate = 16000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 24000;
    c->time_base = {1, 16000};
    // Some muxers want the codec headers in extradata rather than in the stream.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "encoder");
    AVStream *stream = avformat_new_stream(oc, nullptr);
    check(avcodec_parameters_from_context(stream->codecpar, c), "parameters");
    stream->time_base = c->time_base;

    constexpr int buffer_size = 4096;
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(buffer_size));
    // Write-only IO with no seek callback; everything the muxer writes lands in `bytes`.
    oc->pb = avio_alloc_context(buffer, buffer_size, 1, &bytes, nullptr, &write_to_string, nullptr);
    check(avformat_write_header(oc, nullptr), "header");

    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) >= 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(oc, packet), "write");
        }
    };
    // The encoder chooses its frame size when it is opened, and each frame sent must match it.
    const int frame_size = c->frame_size;
    for (std::size_t start = 0; start < samples.size(); start += static_cast<std::size_t>(frame_size)) {
        frame->nb_samples = frame_size;
        frame->format = c->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        frame->sample_rate = c->sample_rate;
        // A fresh buffer on every pass, because av_frame_unref below releases the previous one.
        check(av_frame_get_buffer(frame, 0), "frame");
        // Zeroing first pads the final, shorter chunk with silence up to a full frame.
        std::memset(frame->data[0], 0, static_cast<std::size_t>(frame_size) * 2);
        const std::size_t count = std::min(samples.size() - start, static_cast<std::size_t>(frame_size));
        std::memcpy(frame->data[0], samples.data() + start, count * 2);
        // Timestamps count samples, matching the 1/16000 time base.
        frame->pts = static_cast<std::int64_t>(start);
        check(avcodec_send_frame(c, frame), "encode");
        av_frame_unref(frame);
        drain();
    }
    // A null frame flushes the encoder so the last packets are written before the trailer.
    avcodec_send_frame(c, nullptr);
    drain();
    check(av_write_trailer(oc), "trailer");
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    av_freep(&oc->pb->buffer);
    avio_context_free(&oc->pb);
    avformat_free_context(oc);
    return bytes;
}

std::optional<std::string> spoken_wav(const std::string &text)
{
    // Returns nothing, rather than failing, when flite is not on the PATH.
    if (std::system("command -v flite >/dev/null 2>&1") != 0)
        return std::nullopt;
    const auto dir = make_temp_dir();
    const auto file = dir / "speech.wav";
    // The text goes into the command inside single quotes.
    const std::string command = "flite -voice slt -t '" + text + "' -o '" + file.string() + "'";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The directory is removed only on this path, after the file has been read.
    std::filesystem::remove_all(dir);
    return content.str();
}

std::optional<std::string> ffmpeg_ogg_tone(const std::string &codec, int sample_rate, int channels, double seconds)
{
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
        return std::nullopt;
    const auto dir = make_temp_dir();
    const auto file = dir / "tone.ogg";
    // A 440 Hz sine from ffmpeg's lavfi source at the requested rate and duration; -ac sets the
    // output channel count.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i 'sine=frequency=440:sample_rate=" +
        std::to_string(sample_rate) + ":duration=" + std::to_string(seconds) + "' -ac " + std::to_string(channels) +
        " -c:a " + codec + " '" + file.string() + "'";
    std::optional<std::string> content;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        content = bytes.str();
    }
    // Removed whether or not ffmpeg succeeded.
    std::filesystem::remove_all(dir);
    return content;
}

std::vector<std::int16_t> wav_samples(const std::string &wav)
{
    // The first occurrence of "data" is taken as the data chunk tag.
    const auto data = wav.find("data");
    if (data == std::string::npos)
        return {};
    // Skips the 4-byte tag and its 4-byte size. Everything to the end of the string is read as
    // samples, and an odd last byte is dropped.
    const std::size_t start = data + 8;
    std::vector<std::int16_t> samples((wav.size() - start) / 2);
    std::memcpy(samples.data(), wav.data() + start, samples.size() * 2);
    return samples;
}

}  // namespace orvik::backend::testing
