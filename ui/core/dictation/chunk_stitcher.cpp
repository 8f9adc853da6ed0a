/*
 * State is shared through a shared_ptr by the stitcher, each collect coroutine and the FinalText
 * awaiter, so answers arriving after the stitcher is gone still have somewhere to write. add
 * reserves a result slot in order and starts the transcription with the current stitched text as
 * context; collect fills that slot, reports the new text and calls settle. finalize sets the
 * finalizing flag and waits on FinalText, and settle fixes the final text once nothing is pending
 * and resumes the waiter. cancel and the destructor mark the state cancelled and drop the waiter.
 */
#include "ui/core/dictation/chunk_stitcher.h"

#include <QRegularExpression>

#include <coroutine>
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
    std::coroutine_handle<> finalizer;  // waits in finalize()

    // Failed slots (nothing) and unanswered ones (empty) are skipped. Example in Append: "Hello ",
    // nothing, " world\n next" becomes "Hello world\nnext".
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
        // The final text is fixed only once; later calls change nothing.
        if (finalizing && pending == 0 && !finalText) {
            finalText = stitched();
            // The waiter is cleared before resuming, so it can never be resumed twice.
            if (auto waiting = std::exchange(finalizer, {}))
                waiting.resume();
        }
    }
};

// Suspends finalize() until the last started transcription has answered.
class ChunkStitcher::FinalText {
public:
    explicit FinalText(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // With the text already fixed, finalize() returns without suspending.
    bool await_ready() const noexcept { return state_->finalText.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept
    {
        // Only the first finalize() is answered.
        if (!state_->finalizer)
            state_->finalizer = waiting;
    }
    QString await_resume() const { return *state_->finalText; }

private:
    std::shared_ptr<State> state_;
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
    // With the waiter dropped, a finalize() still waiting is never resumed.
    state_->finalizer = {};
}

void ChunkStitcher::add(const QByteArray &chunk)
{
    if (state_->finalizing || state_->cancelled)
        return;
    const int index = static_cast<int>(state_->results.size());
    // The empty placeholder holds the chunk's place in speaking order and adds nothing to the
    // stitched text until answered.
    state_->results.emplace_back(QString());
    const QString prior = state_->stitched();
    ++state_->pending;
    collect(state_, index, state_->transcribe(chunk, prior, index));
}

QCoro::Task<> ChunkStitcher::collect(std::shared_ptr<State> state, int index,
                                     QCoro::Task<std::optional<QString>> transcription)
{
    std::optional<QString> text = co_await transcription;
    state->results[static_cast<std::size_t>(index)] = std::move(text);
    --state->pending;
    // Nothing is reported after cancel or once the final text is fixed.
    if (!state->cancelled && !state->finalText && state->onUpdate) {
        try {
            state->onUpdate(state->stitched());
        } catch (...) {  // a faulty listener must not stall the dictation
        }
    }
    state->settle();
}

QCoro::Task<QString> ChunkStitcher::finalize()
{
    // Only the first call settles; when nothing is pending, the final text is fixed here and
    // FinalText does not suspend.
    if (!std::exchange(state_->finalizing, true))
        state_->settle();
    co_return co_await FinalText(state_);
}

void ChunkStitcher::cancel()
{
    state_->cancelled = true;
    state_->finalizing = true;
    // An already fixed final text is kept; otherwise the text stitched so far becomes final, which
    // also stops later answers from reporting.
    if (!state_->finalText)
        state_->finalText = state_->stitched();
    state_->finalizer = {};
}

QString ChunkStitcher::stitchedText() const
{
    return state_->stitched();
}

}  // namespace orvik::ui
