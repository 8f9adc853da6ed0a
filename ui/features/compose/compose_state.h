#pragma once
// Compose's stages as a pure state machine: a dictated goal, up to five
// dictated content pieces, the composed message and the error shown when a
// step fails. Every change is an event applied to the state; an event the
// current step does not accept leaves the state as it was.

#include "ui/i18n/translator.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace orvik::ui {

inline constexpr int kComposeChunkLimit = 5;

enum class ComposeStep { Idle, RecordingGoal, RecordingContent, Composing, Preview, Error };

// "idle", "recording-goal", ... as the step is written in logs and tests.
QString composeStepName(ComposeStep step);

struct ComposeState {
    ComposeStep step = ComposeStep::Idle;
    QString goalText;
    QStringList contentChunks;
    // The piece being dictated; an index equal to the list's length is a
    // new piece.
    std::optional<int> contentRecordingTarget;
    QString composedText;
    QString errorMessage;
    // Where a retry from the error step returns to: the step that failed.
    ComposeStep failedStep = ComposeStep::Idle;

    bool operator==(const ComposeState &) const = default;
};

namespace compose_event {
struct Open {};
struct StartGoalRecording {};
struct GoalTranscribed {
    QString text;
};
// Without an index: a new piece.
struct StartContentRecording {
    std::optional<int> index;
};
struct ContentTranscribed {
    QString text;
};
struct DeleteContentChunk {
    int index = 0;
};
struct RecordingFailed {
    QString message;
};
struct Compose {};
struct ComposeResolved {
    QString text;
};
struct ComposeRejected {
    QString message;
};
// Starts over at the goal.
struct Retake {};
// Back from the error to the step that failed, keeping the goal, the pieces
// and the composed text.
struct Retry {};
struct Close {};
}  // namespace compose_event

using ComposeEvent =
    std::variant<compose_event::Open, compose_event::StartGoalRecording, compose_event::GoalTranscribed,
                 compose_event::StartContentRecording, compose_event::ContentTranscribed,
                 compose_event::DeleteContentChunk, compose_event::RecordingFailed, compose_event::Compose,
                 compose_event::ComposeResolved, compose_event::ComposeRejected, compose_event::Retake,
                 compose_event::Retry, compose_event::Close>;

// The state after `event`. `texts` words the errors the machine itself
// gives (a blank transcript, a failure without a message).
ComposeState applyComposeEvent(const ComposeState &state, const ComposeEvent &event, const i18n::Translator &texts);

// Compose may be pressed: the content step with nothing being dictated, a
// goal and at least one piece.
bool readyToCompose(const ComposeState &state);

// A goal or a piece is being listened for.
bool composeListening(const ComposeState &state);

// What is sent for composing: the pieces trimmed, empty ones dropped,
// joined by one blank line.
QString composeContent(const QStringList &chunks);

}  // namespace orvik::ui
