/*
 * Implements the pure transition function. applyComposeEvent visits the event with Apply, which
 * has one handler for each event. Each handler returns a new state, or the given state unchanged
 * when the current step does not accept the event. Two helpers build the fresh goal-listening
 * state and the error state. The query functions read the same state, and composeContent builds
 * the text that is sent.
 */
#include "ui/features/compose/compose_state.h"

namespace orvik::ui {
namespace {

using namespace compose_event;

// A default state with only the step set: goal, pieces, result and error all start empty.
ComposeState listeningForGoal()
{
    ComposeState state;
    state.step = ComposeStep::RecordingGoal;
    return state;
}

ComposeState failed(ComposeState state, const QString &message)
{
    // The step that failed is noted before switching. The target is cleared so composeListening
    // reports false in the error step.
    state.failedStep = state.step;
    state.step = ComposeStep::Error;
    state.contentRecordingTarget.reset();
    state.errorMessage = message;
    return state;
}

struct Apply {
    const ComposeState &state;
    const i18n::Translator &texts;

    bool in(ComposeStep step) const { return state.step == step; }
    qsizetype pieces() const { return state.contentChunks.size(); }

    // Open starts only from Idle; a second open leaves the state as it is.
    ComposeState operator()(const Open &) const { return in(ComposeStep::Idle) ? listeningForGoal() : state; }

    ComposeState operator()(const StartGoalRecording &) const
    {
        // Allowed from Idle or Preview, and it drops any earlier goal, pieces and result.
        return in(ComposeStep::Idle) || in(ComposeStep::Preview) ? listeningForGoal() : state;
    }

    ComposeState operator()(const GoalTranscribed &event) const
    {
        if (!in(ComposeStep::RecordingGoal))
            return state;
        const QString goal = event.text.trimmed();
        // A transcript that is only whitespace counts as not heard and becomes an error.
        if (goal.isEmpty())
            return failed(state, texts.t(QStringLiteral("compose.error.goal_not_heard")));
        ComposeState next = state;
        next.step = ComposeStep::RecordingContent;
        next.goalText = goal;
        next.errorMessage.clear();
        return next;
    }

    ComposeState operator()(const StartContentRecording &event) const
    {
        if (!in(ComposeStep::RecordingContent))
            return state;
        ComposeState next = state;
        if (!event.index) {
            // With five pieces a new one is refused; with three pieces the target becomes 3, the
            // next free index.
            if (pieces() >= kComposeChunkLimit)
                return state;
            next.contentRecordingTarget = static_cast<int>(pieces());
        } else {
            // Dictating a piece again needs an index from 0 to pieces() - 1.
            if (*event.index < 0 || *event.index >= pieces())
                return state;
            next.contentRecordingTarget = *event.index;
        }
        next.errorMessage.clear();
        return next;
    }

    ComposeState operator()(const ContentTranscribed &event) const
    {
        if (!in(ComposeStep::RecordingContent))
            return state;
        const QString text = event.text.trimmed();
        if (text.isEmpty())
            return failed(state, texts.t(QStringLiteral("compose.error.content_not_heard")));
        ComposeState next = state;
        // The target is cleared in every case. With target 1 and three pieces, piece 1 is
        // replaced. With target 3, or no target, the text is appended unless five pieces already
        // exist.
        const std::optional<int> target = std::exchange(next.contentRecordingTarget, std::nullopt);
        if (target && *target >= 0 && *target < pieces())
            next.contentChunks[*target] = text;
        else if (pieces() < kComposeChunkLimit)
            next.contentChunks.append(text);
        next.errorMessage.clear();
        return next;
    }

    ComposeState operator()(const DeleteContentChunk &event) const
    {
        // Deleting is accepted only in the content step and only for an existing index.
        if (!in(ComposeStep::RecordingContent) || event.index < 0 || event.index >= pieces())
            return state;
        ComposeState next = state;
        next.contentChunks.removeAt(event.index);
        return next;
    }

    ComposeState operator()(const RecordingFailed &event) const
    {
        // A failure that arrives after the dialog closed or moved on is ignored.
        if (!in(ComposeStep::RecordingGoal) && !in(ComposeStep::RecordingContent))
            return state;
        return failed(state, event.message.isEmpty() ? texts.t(QStringLiteral("compose.error.recording_failed"))
                                                     : event.message);
    }

    ComposeState operator()(const Compose &) const
    {
        // The flow checks readyToCompose first, which also requires that no piece is being
        // dictated.
        if (!in(ComposeStep::RecordingContent) || state.goalText.trimmed().isEmpty() || state.contentChunks.isEmpty())
            return state;
        ComposeState next = state;
        next.step = ComposeStep::Composing;
        next.errorMessage.clear();
        return next;
    }

    ComposeState operator()(const ComposeResolved &event) const
    {
        if (!in(ComposeStep::Composing))
            return state;
        ComposeState next = state;
        next.step = ComposeStep::Preview;
        next.composedText = event.text;
        return next;
    }

    ComposeState operator()(const ComposeRejected &event) const
    {
        if (!in(ComposeStep::Composing))
            return state;
        // A rejection without a message gets the translated general failure text.
        return failed(state, event.message.isEmpty() ? texts.t(QStringLiteral("compose.error.compose_failed"))
                                                     : event.message);
    }

    // Retake is accepted from any step and gives a blank goal state.
    ComposeState operator()(const Retake &) const { return listeningForGoal(); }

    ComposeState operator()(const Retry &) const
    {
        if (!in(ComposeStep::Error))
            return state;
        ComposeState next = state;
        // Nothing to go back to without a goal: the goal is listened for again.
        next.step = state.goalText.trimmed().isEmpty() ? ComposeStep::RecordingGoal : ComposeStep::RecordingContent;
        next.errorMessage.clear();
        // failedStep is reset to Idle once the error is left.
        next.failedStep = ComposeStep::Idle;
        return next;
    }

    // Close always returns the default, empty state.
    ComposeState operator()(const Close &) const { return {}; }
};

}  // namespace

QString composeStepName(ComposeStep step)
{
    switch (step) {
    case ComposeStep::Idle: return QStringLiteral("idle");
    case ComposeStep::RecordingGoal: return QStringLiteral("recording-goal");
    case ComposeStep::RecordingContent: return QStringLiteral("recording-content");
    case ComposeStep::Composing: return QStringLiteral("composing");
    case ComposeStep::Preview: return QStringLiteral("preview");
    case ComposeStep::Error: return QStringLiteral("error");
    }
    // Reached only for a value outside the listed steps.
    return QStringLiteral("idle");
}

ComposeState applyComposeEvent(const ComposeState &state, const ComposeEvent &event, const i18n::Translator &texts)
{
    return std::visit(Apply{state, texts}, event);
}

bool readyToCompose(const ComposeState &state)
{
    // The target must be empty because the content step also covers a piece being listened for.
    return state.step == ComposeStep::RecordingContent && !state.contentRecordingTarget &&
           !state.goalText.trimmed().isEmpty() && !state.contentChunks.isEmpty();
}

bool composeListening(const ComposeState &state)
{
    // In the content step, listening is marked by a target being set.
    return state.step == ComposeStep::RecordingGoal ||
           (state.step == ComposeStep::RecordingContent && state.contentRecordingTarget.has_value());
}

QString composeContent(const QStringList &chunks)
{
    QStringList kept;
    for (const QString &chunk : chunks) {
        if (const QString trimmed = chunk.trimmed(); !trimmed.isEmpty())
            kept.append(trimmed);
    }
    // For example, {" a ", "", "b"} gives "a\n\nb".
    return kept.join(QStringLiteral("\n\n"));
}

}  // namespace orvik::ui
