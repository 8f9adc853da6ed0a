#pragma once
// Puts the transcriptions of a streamed dictation's chunks together in
// speaking order, however the answers arrive.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvik::ui {

class ChunkStitcher {
public:
    enum class Mode { Append, Replace };
    using Done = std::function<void(std::optional<QString> text)>;
    // Transcribes one chunk; `priorContext` is the text stitched before it.
    using Transcribe = std::function<void(const QByteArray &chunk, const QString &priorContext, int index, Done done)>;
    using OnUpdate = std::function<void(const QString &stitched)>;

    ChunkStitcher(Mode mode, Transcribe transcribe, OnUpdate onUpdate);
    ~ChunkStitcher();

    void add(const QByteArray &chunk);
    // Once: stops accepting chunks, waits for every started transcription
    // and hands over the final text.
    void finalize(std::function<void(const QString &)> done);
    // Stops accepting and reporting; the current text becomes final.
    void cancel();
    QString stitchedText() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace orvik::ui
