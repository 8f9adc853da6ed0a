#pragma once
// Records a stream as one compressed WebM/Opus file. Encoding happens while
// the user speaks, so stopping only has to close the file.

#include "ui/core/audio/audio_stream.h"

#include <QMetaObject>
#include <QPointer>

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <vector>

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
    // The first recording of a session starts while the codecs load in the
    // background; what is heard meanwhile waits for the encoder.
    std::expected<void, QString> start();
    // Finishes the file and calls the stop handler (if one is set): at once,
    // or when the codecs have loaded if they are still loading.
    void stop();
    bool isRecording() const { return recording_; }

    void setStopHandler(OnStop handler) { onStop_ = std::move(handler); }
    // A recording abandoned for a new one must upload nothing.
    void detachStopHandler() { onStop_ = nullptr; }

private:
    void encode(std::span<const float> samples);
    void codecsLoaded(std::expected<std::unique_ptr<WebmOpusEncoder>, QString> encoder);
    void deliver();

    QPointer<AudioStream> stream_;
    std::unique_ptr<WebmOpusEncoder> encoder_;
    std::vector<float> waiting_;  // heard before the encoder existed
    QString error_;
    OnStop onStop_;
    bool recording_ = false;
    bool loadingCodecs_ = false;
    bool stopWhenLoaded_ = false;
    QMetaObject::Connection samplesConnection_;
    // Context of the recorder's connections: destroying it with the recorder
    // drops any callback still queued for it.
    std::unique_ptr<QObject> context_;
};

}  // namespace orvik::ui
