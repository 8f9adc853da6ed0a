#include "ui/core/dictation/chunk_stitcher.h"

#include <QRegularExpression>

#include <vector>

namespace orvik::ui {

struct ChunkStitcher::State {
    Mode mode;
    Transcribe transcribe;
    OnUpdate onUpdate;
    std::vector<std::optional<QString>> results;
    int pending = 0;
    bool finalizing = false;
    bool cancelled = false;
    std::optional<QString> finalText;
    std::function<void(const QString &)> onFinal;

    QString stitched() const
    {
        if (finalText)
            return *finalText;
        if (mode == Mode::Replace) {
            for (auto it = results.rbegin(); it != results.rend(); ++it) {
                if (*it && !(*it)->trimmed().isEmpty())
                    return (*it)->trimmed();
            }
            return {};
        }
        QStringList parts;
        for (const auto &r : results) {
            if (r && !r->trimmed().isEmpty())
                parts << r->trimmed();
        }
        QString text = parts.join(QLatin1Char(' '));
        static const QRegularExpression blanksAroundNewline(QStringLiteral("[ \\t]*\\n[ \\t]*"));
        static const QRegularExpression doubleSpaces(QStringLiteral(" {2,}"));
        text.replace(blanksAroundNewline, QStringLiteral("\n"));
        text.replace(doubleSpaces, QStringLiteral(" "));
        return text;
    }

    void settle()
    {
        if (finalizing && pending == 0 && !finalText) {
            finalText = stitched();
            if (auto done = std::exchange(onFinal, nullptr))
                done(*finalText);
        }
    }
};

ChunkStitcher::ChunkStitcher(Mode mode, Transcribe transcribe, OnUpdate onUpdate) : state_(std::make_shared<State>())
{
    state_->mode = mode;
    state_->transcribe = std::move(transcribe);
    state_->onUpdate = std::move(onUpdate);
}

ChunkStitcher::~ChunkStitcher()
{
    // Answers still on their way must find nobody to report to.
    state_->cancelled = true;
    state_->onFinal = nullptr;
}

void ChunkStitcher::add(const QByteArray &chunk)
{
    auto state = state_;
    if (state->finalizing || state->cancelled)
        return;
    const int index = static_cast<int>(state->results.size());
    state->results.emplace_back(QString());
    const QString prior = state->stitched();
    ++state->pending;
    state->transcribe(chunk, prior, index, [state, index](std::optional<QString> text) {
        state->results[static_cast<std::size_t>(index)] = std::move(text);
        --state->pending;
        if (!state->cancelled && !state->finalText && state->onUpdate) {
            try {
                state->onUpdate(state->stitched());
            } catch (...) {  // a faulty listener must not stall the dictation
            }
        }
        state->settle();
    });
}

void ChunkStitcher::finalize(std::function<void(const QString &)> done)
{
    if (state_->finalizing) {
        if (state_->finalText && done)
            done(*state_->finalText);
        return;
    }
    state_->finalizing = true;
    state_->onFinal = std::move(done);
    state_->settle();
}

void ChunkStitcher::cancel()
{
    state_->cancelled = true;
    state_->finalizing = true;
    if (!state_->finalText)
        state_->finalText = state_->stitched();
    state_->onFinal = nullptr;
}

QString ChunkStitcher::stitchedText() const
{
    return state_->stitched();
}

}  // namespace orvik::ui
