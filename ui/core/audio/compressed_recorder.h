#pragma once
// Records a stream as one compressed WebM/Opus file. Encoding happens while
// the user speaks, so stopping only has to close the file.

#include "ui/core/audio/audio_stream.h"

#include <QMetaObject>
#include <QPointer>

#include <expected>
#include <functional>
#include <memory>

namespace orvik::ui {

class WebmOpusEncoder;

class CompressedRecorder {
public:
    // The whole recording, as one piece, when the recorder stops; an empty
    // piece is never delivered. `error` is set when encoding failed.
    using OnStop = std::function<void(const QByteArray &data, const QString &mimeType, const QString &error)>;

    explicit CompressedRecorder(AudioStream &stream);
    ~CompressedRecorder();

    QString mimeType() const;
    std::expected<void, QString> start();
    // Finishes the file and calls the stop handler (if one is set).
    void stop();
    bool isRecording() const { return recording_; }

    void setStopHandler(OnStop handler) { onStop_ = std::move(handler); }
    // A recording abandoned for a new one must upload nothing.
    void detachStopHandler() { onStop_ = nullptr; }

private:
    QPointer<AudioStream> stream_;
    std::unique_ptr<WebmOpusEncoder> encoder_;
    QString error_;
    OnStop onStop_;
    bool recording_ = false;
    QMetaObject::Connection connection_;
};

}  // namespace orvik::ui
