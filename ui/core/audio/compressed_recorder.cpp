#include "ui/core/audio/compressed_recorder.h"

#include "ui/core/audio/webm_opus_encoder.h"

namespace orvik::ui {

CompressedRecorder::CompressedRecorder(AudioStream &stream) : stream_(&stream) {}

CompressedRecorder::~CompressedRecorder()
{
    QObject::disconnect(connection_);
}

QString CompressedRecorder::mimeType() const
{
    return QString::fromLatin1(WebmOpusEncoder::kMimeType);
}

std::expected<void, QString> CompressedRecorder::start()
{
    if (recording_)
        return {};
    if (!stream_)
        return std::unexpected(QStringLiteral("the audio stream is gone"));
    auto encoder = WebmOpusEncoder::create(stream_->sampleRate());
    if (!encoder)
        return std::unexpected(encoder.error());
    encoder_ = std::move(*encoder);
    error_.clear();
    connection_ = QObject::connect(stream_.data(), &AudioStream::samples, stream_.data(),
                                   [this](const QVector<float> &block) {
                                       if (!encoder_ || !error_.isEmpty())
                                           return;
                                       if (auto pushed = encoder_->push(block); !pushed)
                                           error_ = pushed.error();
                                   });
    recording_ = true;
    return {};
}

void CompressedRecorder::stop()
{
    if (!recording_)
        return;
    recording_ = false;
    QObject::disconnect(connection_);
    QByteArray data;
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
