/*
 * Drives the Compose state machine from the dialog's actions. Each public method checks the
 * current step and applies events through apply(). Recordings and the compose request run as
 * coroutines through the operations the window lends. Each coroutine takes a fresh generation
 * number before it waits and drops its answer when the flow is gone or the number has moved on.
 * close() also raises the number, so answers that arrive after it are ignored.
 */
#include "ui/features/compose/compose_flow.h"

#include <QPointer>

namespace orvik::ui {

using namespace compose_event;

ComposeFlow::ComposeFlow(ComposeOperations operations, i18n::Translator texts, QObject *parent)
    : QObject(parent), operations_(std::move(operations)), texts_(std::move(texts))
{
}

// applyComposeEvent hands back the same state for an event the step refuses, so this comparison
// keeps refused events from emitting changed().
void ComposeFlow::apply(const ComposeEvent &event)
{
    ComposeState next = applyComposeEvent(state_, event, texts_);
    if (next == state_)
        return;
    state_ = std::move(next);
    Q_EMIT changed();
}

void ComposeFlow::open()
{
    if (state_.step != ComposeStep::Idle)
        return;
    apply(Open{});
    listen(ComposeTarget::Goal);
}

void ComposeFlow::dictateGoal()
{
    // Nothing happens while something is being listened for, before the dialog opened, or while
    // the request runs. From Preview, Error or the content step, Retake starts a blank goal state.
    if (composeListening(state_) || state_.step == ComposeStep::Idle || state_.step == ComposeStep::Composing)
        return;
    apply(Retake{});
    listen(ComposeTarget::Goal);
}

void ComposeFlow::leaveError()
{
    if (state_.step == ComposeStep::Error)
        apply(Retry{});
}

void ComposeFlow::dictateContent(std::optional<int> index)
{
    if (composeListening(state_))
        return;
    // Retry lands in RecordingContent only when a goal exists; otherwise it lands in RecordingGoal
    // and the check below stops here.
    leaveError();
    if (state_.step != ComposeStep::RecordingContent)
        return;
    apply(StartContentRecording{index});
    // The target stays empty when the event was refused, for example a sixth new piece or an index
    // out of range, and then nothing is listened for.
    if (state_.contentRecordingTarget)
        listen(ComposeTarget::Content);
}

void ComposeFlow::deleteContent(int index)
{
    if (composeListening(state_))
        return;
    leaveError();
    apply(DeleteContentChunk{index});
}

void ComposeFlow::compose()
{
    if (!readyToCompose(state_))
        return;
    apply(Compose{});
    runCompose();
}

void ComposeFlow::retry()
{
    if (state_.step != ComposeStep::Error)
        return;
    apply(Retry{});
    if (state_.step == ComposeStep::RecordingGoal)
        listen(ComposeTarget::Goal);
}

void ComposeFlow::useResult()
{
    if (state_.step != ComposeStep::Preview)
        return;
    // The copy is taken before close(), which applies Close and resets state_.
    const QString text = state_.composedText;
    if (operations_.accept)
        operations_.accept(text);
    close();
}

void ComposeFlow::close()
{
    // Raising the number first means a running listen() drops its answer when it resumes,
    // including the Cancelled failure that cancelRecording() causes.
    ++generation_;
    if (operations_.cancelRecording)
        operations_.cancelRecording();
    apply(Close{});
    Q_EMIT closed();
}

QCoro::Task<> ComposeFlow::listen(ComposeTarget target)
{
    QPointer<ComposeFlow> self(this);
    const std::uint64_t number = ++generation_;
    // The callable is copied so that it outlives the await even if the flow is destroyed
    // meanwhile.
    const auto record = operations_.record;
    const ComposeRecordingOutcome outcome = co_await record(target);
    if (!self || number != generation_)
        co_return;  // closed, or another recording started meanwhile
    if (outcome) {
        if (target == ComposeTarget::Goal)
            apply(GoalTranscribed{*outcome});
        else
            apply(ContentTranscribed{*outcome});
        co_return;
    }
    // The failure is worded with the translator current at the time the answer arrives.
    apply(RecordingFailed{composeRecordingErrorText(outcome.error(), target, texts_)});
}

QCoro::Task<> ComposeFlow::runCompose()
{
    QPointer<ComposeFlow> self(this);
    const std::uint64_t number = ++generation_;
    const auto compose = operations_.compose;
    // The goal and the joined pieces are fixed before the wait, so later state changes do not
    // alter what is sent.
    QString goal = state_.goalText;
    QString content = composeContent(state_.contentChunks);
    const ComposeRequestOutcome outcome = co_await compose(std::move(goal), std::move(content));
    if (!self || number != generation_)
        co_return;
    if (outcome)
        apply(ComposeResolved{*outcome});
    else
        apply(ComposeRejected{composeFailureText(outcome.error(), texts_)});
}

}  // namespace orvik::ui
