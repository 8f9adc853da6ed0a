#pragma once
// Puts the transcriptions of a streamed dictation's chunks together in
// speaking order, however the answers arrive.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvik::ui {

class ChunkStitcher {
public:
    enum class Mode { Append, Replace };
    // Transcribes one chunk; `priorContext` is the text stitched before it.
    // Nothing when the chunk failed.
    using Transcribe =
        std::function<QCoro::Task<std::optional<QString>>(QByteArray chunk, QString priorContext, int index)>;
    using OnUpdate = std::function<void(const QString &stitched)>;

    ChunkStitcher(Mode mode, Transcribe transcribe, OnUpdate onUpdate);
    ~ChunkStitcher();

    void add(const QByteArray &chunk);
    // Stops accepting chunks and gives the final text once every started
    // transcription has answered. Only the first call that has to wait is
    // answered, and not when the stitcher is cancelled meanwhile.
    QCoro::Task<QString> finalize();
    // Stops accepting and reporting; the current text becomes final.
    void cancel();
    QString stitchedText() const;

private:
    struct State;
    class FinalText;

    static QCoro::Task<> collect(std::shared_ptr<State> state, int index,
                                 QCoro::Task<std::optional<QString>> transcription);

    std::shared_ptr<State> state_;
};

}  // namespace orvik::ui
