// Compose's state machine: every event in the steps that accept it and in one
// that does not, the limit of five pieces, re-dictating a piece in place, and
// what is sent for composing.

#include "tests/support/qt_printers.h"
#include "ui/features/compose/compose_state.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace orvik::ui::compose_event;

namespace {

// No platform is given here; the machine's own error texts do not use it in these cases.
const i18n::Translator kEnglish(QStringLiteral("en"));

// Builds a state directly, bypassing the machine, so expected states can be written in full;
// fields not passed keep ComposeState's defaults.
ComposeState at(ComposeStep step, QString goal = {}, QStringList chunks = {}, std::optional<int> target = {})
{
    ComposeState state;
    state.step = step;
    state.goalText = std::move(goal);
    state.contentChunks = std::move(chunks);
    state.contentRecordingTarget = target;
    return state;
}

ComposeState listeningForGoal()
{
    return at(ComposeStep::RecordingGoal);
}

// Matches what the machine is expected to produce on failure: Error step, message, the step to go
// back to on retry, and no piece target, while goal and pieces are kept for that retry.
ComposeState withError(ComposeState state, QString message, ComposeStep failedStep)
{
    state.step = ComposeStep::Error;
    state.errorMessage = std::move(message);
    state.failedStep = failedStep;
    state.contentRecordingTarget.reset();
    return state;
}

ComposeState withComposed(ComposeState state, QString text)
{
    state.composedText = std::move(text);
    return state;
}

// kThree is the usual content; kFive fills the list up to the limit of five pieces.
const QString kGoal = QStringLiteral("A formal e-mail to Dana");
const QStringList kThree{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
const QStringList kFive{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                        QStringLiteral("5")};

struct Transition {
    const char *name;
    ComposeState before;
    ComposeEvent event;
    ComposeState after;
};

TEST(ComposeStateMachine, EveryTransition)
{
    // Content step with three pieces and no piece being dictated.
    const ComposeState content = at(ComposeStep::RecordingContent, kGoal, kThree);
    const ComposeState preview = withComposed(at(ComposeStep::Preview, kGoal, kThree), QStringLiteral("Dear Dana"));
    const ComposeState composing = at(ComposeStep::Composing, kGoal, kThree);
    // Also the expected result of a blank content transcript, whose piece target is dropped.
    const ComposeState failedContent =
        withError(content, QStringLiteral("We couldn't hear your content. Try that recording again."),
                  ComposeStep::RecordingContent);
    // With three pieces, a start without index targets 3 (a new piece) while an explicit 3, or a
    // negative index, is ignored; a transcript whose target is past the end, such as 7, is
    // appended; composing needs a goal that is not blank and at least one piece.
    const Transition cases[] = {
        {"open from idle", {}, Open{}, listeningForGoal()},
        {"open elsewhere is ignored", content, Open{}, content},
        {"goal recording from idle", {}, StartGoalRecording{}, listeningForGoal()},
        {"goal recording from the preview starts over", preview, StartGoalRecording{}, listeningForGoal()},
        {"goal recording while dictating content is ignored", content, StartGoalRecording{}, content},
        {"goal transcript, trimmed", listeningForGoal(), GoalTranscribed{QStringLiteral("  ") + kGoal + "\n"},
         at(ComposeStep::RecordingContent, kGoal)},
        {"goal transcript of spaces only", listeningForGoal(), GoalTranscribed{QStringLiteral("   ")},
         withError(listeningForGoal(), QStringLiteral("We couldn't hear your goal. Try again somewhere quieter."),
                   ComposeStep::RecordingGoal)},
        {"goal transcript after the goal step is ignored", content, GoalTranscribed{QStringLiteral("x")}, content},
        {"a new piece", content, StartContentRecording{}, at(ComposeStep::RecordingContent, kGoal, kThree, 3)},
        {"a sixth piece is refused", at(ComposeStep::RecordingContent, kGoal, kFive), StartContentRecording{},
         at(ComposeStep::RecordingContent, kGoal, kFive)},
        {"piece 2 again", content, StartContentRecording{1}, at(ComposeStep::RecordingContent, kGoal, kThree, 1)},
        {"a piece past the list", content, StartContentRecording{3}, content},
        {"a negative piece", content, StartContentRecording{-1}, content},
        {"content recording in the error step is ignored", failedContent, StartContentRecording{}, failedContent},
        {"piece 2 re-dictated in place", at(ComposeStep::RecordingContent, kGoal, kThree, 1),
         ContentTranscribed{QStringLiteral(" TWO ")},
         at(ComposeStep::RecordingContent, kGoal,
            {QStringLiteral("one"), QStringLiteral("TWO"), QStringLiteral("three")})},
        {"a new piece appended", at(ComposeStep::RecordingContent, kGoal, kThree, 3),
         ContentTranscribed{QStringLiteral("four")},
         at(ComposeStep::RecordingContent, kGoal, kThree + QStringList{QStringLiteral("four")})},
        {"a transcript without a target is appended", content, ContentTranscribed{QStringLiteral("four")},
         at(ComposeStep::RecordingContent, kGoal, kThree + QStringList{QStringLiteral("four")})},
        {"a transcript past the end is appended", at(ComposeStep::RecordingContent, kGoal, kThree, 7),
         ContentTranscribed{QStringLiteral("four")},
         at(ComposeStep::RecordingContent, kGoal, kThree + QStringList{QStringLiteral("four")})},
        {"a sixth transcript is ignored", at(ComposeStep::RecordingContent, kGoal, kFive),
         ContentTranscribed{QStringLiteral("six")}, at(ComposeStep::RecordingContent, kGoal, kFive)},
        {"a blank content transcript", at(ComposeStep::RecordingContent, kGoal, kThree, 1),
         ContentTranscribed{QStringLiteral("\t")}, failedContent},
        {"delete piece 1", content, DeleteContentChunk{0},
         at(ComposeStep::RecordingContent, kGoal, {QStringLiteral("two"), QStringLiteral("three")})},
        {"delete past the list", content, DeleteContentChunk{3}, content},
        {"delete while composing is ignored", composing, DeleteContentChunk{0}, composing},
        {"recording failed with a message", at(ComposeStep::RecordingContent, kGoal, kThree, 3),
         RecordingFailed{QStringLiteral("No audio was captured.")},
         withError(content, QStringLiteral("No audio was captured."), ComposeStep::RecordingContent)},
        {"recording failed without a message", listeningForGoal(), RecordingFailed{},
         withError(listeningForGoal(), QStringLiteral("Recording failed. Try again."), ComposeStep::RecordingGoal)},
        {"recording failed while composing is ignored", composing, RecordingFailed{QStringLiteral("x")}, composing},
        {"compose when ready", content, Compose{}, composing},
        {"compose without pieces is ignored", at(ComposeStep::RecordingContent, kGoal), Compose{},
         at(ComposeStep::RecordingContent, kGoal)},
        {"compose without a goal is ignored", at(ComposeStep::RecordingContent, QStringLiteral(" "), kThree), Compose{},
         at(ComposeStep::RecordingContent, QStringLiteral(" "), kThree)},
        {"composed", composing, ComposeResolved{QStringLiteral("Dear Dana")}, preview},
        {"composed after closing is ignored", ComposeState{}, ComposeResolved{QStringLiteral("x")}, ComposeState{}},
        {"compose rejected with a message", composing, ComposeRejected{QStringLiteral("Sign in again, then retry.")},
         withError(composing, QStringLiteral("Sign in again, then retry."), ComposeStep::Composing)},
        {"compose rejected without a message", composing, ComposeRejected{},
         withError(composing, QStringLiteral("Compose failed. Try again."), ComposeStep::Composing)},
        {"retake from the preview", preview, Retake{}, listeningForGoal()},
        {"retake from an error", failedContent, Retake{}, listeningForGoal()},
        {"retry goes back to the content, keeping it", failedContent, Retry{}, content},
        {"retry after a failed goal listens for it again",
         withError(listeningForGoal(), QStringLiteral("x"), ComposeStep::RecordingGoal), Retry{}, listeningForGoal()},
        {"retry outside the error step is ignored", content, Retry{}, content},
        {"close from the preview", preview, Close{}, ComposeState{}},
        {"close while listening", at(ComposeStep::RecordingContent, kGoal, kThree, 1), Close{}, ComposeState{}},
    };
    // States are compared as a whole, so a transition that also changed an unrelated field would
    // fail its row.
    for (const Transition &c : cases)
        EXPECT_EQ(applyComposeEvent(c.before, c.event, kEnglish), c.after) << c.name;
}

TEST(ComposeStateMachine, FiveDictatedPiecesAreTheLimit)
{
    // Goes through real events rather than built states to check the limit as the dialog reaches
    // it.
    ComposeState state = applyComposeEvent({}, Open{}, kEnglish);
    state = applyComposeEvent(state, GoalTranscribed{kGoal}, kEnglish);
    for (const QString &piece : kFive) {
        state = applyComposeEvent(state, StartContentRecording{}, kEnglish);
        state = applyComposeEvent(state, ContentTranscribed{piece}, kEnglish);
    }
    EXPECT_EQ(state.contentChunks, kFive);
    const ComposeState full = state;
    // With five pieces the start is refused, leaving no target, and the following transcript is
    // dropped too, so the state equals the full one.
    state = applyComposeEvent(state, StartContentRecording{}, kEnglish);
    state = applyComposeEvent(state, ContentTranscribed{QStringLiteral("six")}, kEnglish);
    EXPECT_EQ(state, full);
    // Re-dictating one of the five still works.
    state = applyComposeEvent(state, StartContentRecording{4}, kEnglish);
    state = applyComposeEvent(state, ContentTranscribed{QStringLiteral("five")}, kEnglish);
    EXPECT_EQ(state.contentChunks.last(), QStringLiteral("five"));
    // Replacing a piece leaves the count at five and no target set, so composing is possible
    // again.
    EXPECT_TRUE(readyToCompose(state));
}

// listening is true only where a recording is under way: the goal step, or the content step with a
// piece target.
TEST(ComposeStateMachine, ReadyToComposeOnlyInTheContentStepWithAGoalAPieceAndNothingBeingDictated)
{
    const struct {
        ComposeState state;
        bool ready;
        bool listening;
    } cases[] = {
        {at(ComposeStep::RecordingContent, kGoal, kThree), true, false},
        {at(ComposeStep::RecordingContent, kGoal, kThree, 3), false, true},
        {at(ComposeStep::RecordingContent, kGoal), false, false},
        {at(ComposeStep::RecordingContent, QStringLiteral("  "), kThree), false, false},
        {at(ComposeStep::RecordingGoal), false, true},
        {at(ComposeStep::Preview, kGoal, kThree), false, false},
        {at(ComposeStep::Composing, kGoal, kThree), false, false},
    };
    for (const auto &c : cases) {
        // The step's name labels each row, since several rows share the content step.
        EXPECT_EQ(readyToCompose(c.state), c.ready) << composeStepName(c.state.step).toStdString();
        EXPECT_EQ(composeListening(c.state), c.listening) << composeStepName(c.state.step).toStdString();
    }
}

TEST(ComposeStateMachine, ContentIsSentTrimmedWithOneBlankLineBetweenPieces)
{
    // Pieces are trimmed and joined with one blank line; blank pieces are dropped, so a single
    // surviving piece has no separators.
    EXPECT_EQ(composeContent({QStringLiteral(" first "), QStringLiteral("second"), QStringLiteral("third\n")}),
              QStringLiteral("first\n\nsecond\n\nthird"));
    EXPECT_EQ(composeContent({QStringLiteral("  "), QStringLiteral("only"), QString()}), QStringLiteral("only"));
    // No pieces give a null QString rather than an empty one.
    EXPECT_EQ(composeContent({}), QString());
}

TEST(ComposeStateMachine, ErrorsTheMachineGivesFollowTheInterfaceLanguage)
{
    const i18n::Translator hebrew(QStringLiteral("he"));
    // A blank goal is turned into an error by the machine itself, worded with the translator
    // passed to it.
    const ComposeState failed = applyComposeEvent(listeningForGoal(), GoalTranscribed{QStringLiteral(" ")}, hebrew);
    EXPECT_EQ(failed.errorMessage, hebrew.t(QStringLiteral("compose.error.goal_not_heard")));
    // Guards against the match above passing only because the Hebrew table fell back to English.
    EXPECT_NE(failed.errorMessage, kEnglish.t(QStringLiteral("compose.error.goal_not_heard")));
}

}  // namespace
