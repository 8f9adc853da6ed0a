/*
 * Encodes a stream's samples into a WebM/Opus file while recording. If the codecs are already
 * loaded, start creates the encoder at once; otherwise it requests them in the background and
 * buffers incoming samples in waiting_, and codecsLoaded feeds that backlog to the new encoder.
 * stop disconnects from the stream and calls deliver, or sets stopWhenLoaded_ so that codecsLoaded
 * delivers later. Every connection and callback runs on context_, so none reach a destroyed
 * recorder.
 */
#include "ui/core/audio/compressed_recorder.h"

#include "ui/core/audio/media_codecs.h"

namespace orvik::ui {

CompressedRecorder::CompressedRecorder(AudioStream &stream) : stream_(&stream), context_(std::make_unique<QObject>()) {}

CompressedRecorder::~CompressedRecorder() = default;

QString CompressedRecorder::mimeType() const
{
    return QString::fromLatin1(WebmOpusEncoder::kMimeType);
}

std::expected<void, QString> CompressedRecorder::start()
{
    if (recording_)
        return {};
    // Only reached when not recording, meaning a stopped recording is still waiting for its codecs
    // and its delivery.
    if (loadingCodecs_)
        return std::unexpected(QStringLiteral("the previous recording is still being finished"));
    if (!stream_)
        return std::unexpected(QStringLiteral("the audio stream is gone"));
    const int rate = stream_->sampleRate();
    error_.clear();
    waiting_.clear();
    stopWhenLoaded_ = false;
    if (const MediaCodecs *codecs = loadedMediaCodecs()) {
        auto encoder = codecs->createWebmOpusEncoder(rate, WebmOpusEncoder::kBitRate);
        if (!encoder)
            return std::unexpected(encoder.error());
        encoder_ = std::move(*encoder);
    } else {
        loadingCodecs_ = true;
        whenMediaCodecsLoaded(context_.get(), [this, rate](const MediaCodecsResult &codecs) {
            if (codecs)
                codecsLoaded((*codecs)->createWebmOpusEncoder(rate, WebmOpusEncoder::kBitRate));
            else
                codecsLoaded(std::unexpected(codecs.error()));
        });
    }
    samplesConnection_ = QObject::connect(stream_.data(), &AudioStream::samples, context_.get(),
                                          [this](const QVector<float> &block) { encode(block); });
    recording_ = true;
    return {};
}

void CompressedRecorder::encode(std::span<const float> samples)
{
    // After the first encoding error, later samples are dropped and that error is what deliver
    // reports.
    if (!error_.isEmpty())
        return;
    if (!encoder_) {
        if (loadingCodecs_)
            waiting_.insert(waiting_.end(), samples.begin(), samples.end());
        return;
    }
    if (auto pushed = encoder_->push(samples); !pushed)
        error_ = pushed.error();
}

void CompressedRecorder::codecsLoaded(std::expected<std::unique_ptr<WebmOpusEncoder>, QString> encoder)
{
    loadingCodecs_ = false;
    if (encoder) {
        encoder_ = std::move(*encoder);
        encode(waiting_);
    } else {
        error_ = encoder.error();
    }
    waiting_ = {};
    // Delivers the recording whose stop came while the codecs were loading; exchange clears the
    // flag so this happens once.
    if (std::exchange(stopWhenLoaded_, false))
        deliver();
}

void CompressedRecorder::stop()
{
    if (!recording_)
        return;
    recording_ = false;
    QObject::disconnect(samplesConnection_);
    if (loadingCodecs_) {
        stopWhenLoaded_ = true;
        return;
    }
    deliver();
}

void CompressedRecorder::deliver()
{
    QByteArray data;
    // Without an encoder, or after an error, the handler gets empty data together with the error
    // text.
    if (encoder_ && error_.isEmpty()) {
        auto finished = encoder_->finish();
        if (finished)
            data = std::move(*finished);
        else
            error_ = finished.error();
    }
    encoder_.reset();
    if (auto handler = onStop_)
        handler(data, mimeType(), error_);
}

}  // namespace orvik::ui
