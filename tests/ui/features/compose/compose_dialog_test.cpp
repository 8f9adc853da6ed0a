// The Compose dialog driven through its buttons, found by their accessible
// names, with recordings spoken into a scripted input: the whole way from
// the goal to "Use this", the five-piece limit, closing while listening, the
// errors and the way back from them, and quiet mode.

#include "compose_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/qt_printers.h"
#include "ui/features/compose/compose_dialog.h"

#include <QCoroSignal>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace orvik::ui;
using orvik::test::press;
using orvik::test::ScriptedInput;
using orvik::test::transcript;

namespace {

// Builds a ComposeDialog whose operations are wired to test doubles. Recording goes through a
// ComposeRecorder fed by a scripted microphone and transcriber. Each compose request is logged,
// and its answer is held until the test releases the gate. Accepted text and finished signals are
// counted. Helpers find buttons by accessible name and labels by object name, and read the
// dialog's visible state.
class DialogRig {
public:
    explicit DialogRig(const QString &locale = QStringLiteral("en")) : texts(locale, HostPlatform::Linux)
    {
        ComposeOperations operations;
        // The target is ignored; every recording goes through the shared recorder with a default
        // request.
        operations.record = [this](ComposeTarget) { return recorder.record(TranscriptionRequest{}); };
        operations.cancelRecording = [this] { recorder.cancel(); };
        // Logs the goal and content, then takes the next queued answer, or an empty string when
        // none is queued, and delivers it only after releaseCompose.
        operations.compose = [this](QString goal, QString content) {
            requests.append({goal, content});
            ComposeRequestOutcome answer = QString();
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answerWhenReleased(&gate, std::move(answer), &delivered);
        };
        operations.accept = [this](const QString &text) { accepted << text; };
        window.resize(380, 560);
        dialog = new ComposeDialog(operations, texts, &window);
        // Counts finished signals, so the tests can check that each way of closing emits exactly
        // one.
        QObject::connect(dialog, &ComposeDialog::finished, [this] { ++finished; });
        window.show();
    }

    // One recording heard: speech, then the pause that ends it.
    void say(const QString &text)
    {
        // The transcript is queued before the speech, so that it is the result the recorder gets
        // when the pause ends the recording.
        input.answer(transcript(text));
        input.speak(800);
        input.pause(1600);
    }
    // The compose request waiting for its answer gets it.
    void releaseCompose() { gate.setObjectName(gate.objectName() + QLatin1Char('.')); }

    // Finds the button by its accessible name and presses it; the result is false when no such
    // button is found.
    bool press(const char *name) const { return orvik::test::press(dialog, QString::fromUtf8(name)); }
    QPushButton *button(const char *name) const
    {
        return orvik::test::byName<QPushButton>(dialog, QString::fromUtf8(name));
    }
    QString label(const char *objectName) const
    {
        // A label that is hidden, or absent, reads as an empty string, so the tests treat "hidden"
        // and "empty" alike.
        const auto *shown = dialog->findChild<QLabel *>(QString::fromLatin1(objectName));
        return shown && shown->isVisibleTo(dialog) ? shown->text() : QString();
    }
    QStringList pieces() const
    {
        QStringList texts;
        // Piece rows are named composeChunk1 up to the limit; hidden rows are skipped, so the list
        // holds only the pieces shown, in order.
        for (int i = 1; i <= kComposeChunkLimit; ++i) {
            const auto *row = dialog->findChild<QWidget *>(QStringLiteral("composeChunk%1").arg(i));
            if (row && row->isVisibleTo(dialog))
                texts << row->findChild<QLabel *>(QStringLiteral("composeChunkText"))->text();
        }
        return texts;
    }
    // Every dictate and delete button shown, and whether each is enabled.
    QList<bool> dictateButtonsEnabled() const
    {
        QList<bool> enabled;
        // Matches buttons by object-name prefix, so every piece's dictate-again and delete buttons
        // are included.
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            const QString name = b->objectName();
            if (b->isVisibleTo(dialog) &&
                (name.startsWith(QLatin1StringView("composeChunk")) ||
                 name == QLatin1StringView("composeDictateGoal") || name == QLatin1StringView("composeAddContent")))
                enabled << b->isEnabled();
        }
        return enabled;
    }

    i18n::Translator texts;
    ScriptedInput input;
    ComposeRecorder recorder{input.opener(), input.transcriber(), input.options()};
    // Answers are used front first, one per compose request.
    std::deque<ComposeRequestOutcome> answers;
    // Each pair is the goal and the joined content, in the order the requests were made.
    QList<std::pair<QString, QString>> requests;
    QStringList accepted;
    QObject gate;  // a compose request is answered when its name changes
    int finished = 0;
    int delivered = 0;  // compose answers handed back
    QWidget window;
    ComposeDialog *dialog;

private:
    static QCoro::Task<ComposeRequestOutcome> answerWhenReleased(QObject *gate, ComposeRequestOutcome outcome,
                                                                 int *delivered)
    {
        // Every task waiting at the moment the name changes resumes on that one change, so a
        // single release answers all pending requests together.
        co_await qCoro(gate, &QObject::objectNameChanged);
        ++*delivered;
        co_return outcome;
    }
};

// Follows the whole flow, from dictating the goal through three pieces, a re-dictated piece and
// composing, to pressing "Use this".
TEST(ComposeDialog, FromTheGoalToUseThis)
{
    DialogRig rig;
    // Opening the dialog starts listening for the goal at once.
    rig.dialog->open();
    EXPECT_TRUE(rig.dialog->isVisible());
    EXPECT_EQ(rig.label("composeFooter"), "Listening for your goal.");
    // While it is listening, only the goal's dictate button is shown, and it is disabled.
    EXPECT_EQ(rig.dictateButtonsEnabled(), QList<bool>{false});
    EXPECT_EQ(rig.button("Dictate content"), nullptr) << "content shown before the goal";

    // The spaces around the spoken goal are trimmed before it is shown.
    rig.say(QStringLiteral("  A formal e-mail to Dana about the budget "));
    EXPECT_EQ(rig.label("composeGoalText"), "A formal e-mail to Dana about the budget");
    EXPECT_NE(rig.button("Dictate goal again"), nullptr);
    // The footer counts the dictated pieces out of kComposeChunkLimit; there is no Compose button
    // until at least one piece exists.
    EXPECT_EQ(rig.label("composeFooter"), "0/5 content dictations ready.");
    EXPECT_EQ(rig.button("Compose"), nullptr);

    ASSERT_TRUE(rig.press("Dictate content"));
    EXPECT_EQ(rig.label("composeFooter"), "Listening for your content.");
    // The goal's button and the content button are both shown, and both are disabled while the
    // content is heard.
    EXPECT_EQ(rig.dictateButtonsEnabled(), (QList<bool>{false, false}));
    rig.say(QStringLiteral("The overrun is ten percent."));
    for (const char *piece : {"Travel is the cause.", "Reply by Friday."}) {
        ASSERT_TRUE(rig.press("Add dictation"));
        rig.say(QString::fromUtf8(piece));
    }
    EXPECT_EQ(rig.pieces(), (QStringList{"The overrun is ten percent.", "Travel is the cause.", "Reply by Friday."}));
    EXPECT_EQ(rig.label("composeFooter"), "3/5 content dictations ready.");

    // Piece 2 again: replaced in place.
    ASSERT_TRUE(rig.press("Dictate content chunk 2 again"));
    // While any piece is being re-dictated, every dictation and delete button is disabled.
    EXPECT_TRUE(std::ranges::none_of(rig.dictateButtonsEnabled(), std::identity{}));
    // The new transcript replaces piece 2 where it stands; pieces 1 and 3 are left untouched.
    rig.say(QStringLiteral("Travel and hotels are the cause."));
    EXPECT_EQ(rig.pieces(),
              (QStringList{"The overrun is ten percent.", "Travel and hotels are the cause.", "Reply by Friday."}));

    rig.answers.push_back(QStringLiteral("Dear Dana,\n\nThe overrun is ten percent."));
    ASSERT_TRUE(rig.press("Compose"));
    // While the request is pending, the dictation buttons stay disabled.
    EXPECT_EQ(rig.label("composeComposing"), "Composing your message…");
    EXPECT_EQ(rig.label("composeFooter"), "Composing your message.");
    EXPECT_TRUE(std::ranges::none_of(rig.dictateButtonsEnabled(), std::identity{}));
    ASSERT_EQ(rig.requests.size(), 1);
    EXPECT_EQ(rig.requests.first().first, "A formal e-mail to Dana about the budget");
    // The pieces are sent as one text, separated by blank lines.
    EXPECT_EQ(rig.requests.first().second,
              "The overrun is ten percent.\n\nTravel and hotels are the cause.\n\nReply by Friday.");

    rig.releaseCompose();
    // Polls the event loop until the released answer appears in the preview.
    ASSERT_TRUE(orvik::test::spin_until([&] { return !rig.label("composePreviewText").isEmpty(); }));
    EXPECT_EQ(rig.label("composePreviewHeading"), "Composed message");
    EXPECT_EQ(rig.label("composePreviewText"), "Dear Dana,\n\nThe overrun is ten percent.");
    EXPECT_EQ(rig.label("composeFooter"), "Preview ready.");
    ASSERT_TRUE(rig.press("Use this"));
    EXPECT_EQ(rig.accepted, QStringList{"Dear Dana,\n\nThe overrun is ten percent."});
    EXPECT_FALSE(rig.dialog->isVisible());
    EXPECT_EQ(rig.finished, 1);
    // Pressing "Use this" hands the text to accept, hides the dialog, emits finished once and
    // resets the flow to its default state.
    EXPECT_EQ(rig.dialog->flow().state(), ComposeState{});
    // No recording was ever kept in History or copied.
    for (const TranscriptionRequest &request : rig.input.requests())
        EXPECT_EQ(request.blob.mimeType, "audio/wav");
}

TEST(ComposeDialog, TheAddButtonGoesAwayAtFivePieces)
{
    DialogRig rig;
    rig.dialog->open();
    rig.say(QStringLiteral("A list for the team"));
    ASSERT_TRUE(rig.press("Dictate content"));
    rig.say(QStringLiteral("1"));
    for (const char *piece : {"2", "3", "4"}) {
        ASSERT_TRUE(rig.press("Add dictation"));
        rig.say(QString::fromLatin1(piece));
    }
    // After four pieces the add button is still offered; the fifth piece removes it.
    EXPECT_NE(rig.button("Add dictation"), nullptr);
    ASSERT_TRUE(rig.press("Add dictation"));
    rig.say(QStringLiteral("5"));
    EXPECT_EQ(rig.pieces(), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(rig.button("Add dictation"), nullptr);
    EXPECT_EQ(rig.label("composeFooter"), "5/5 content dictations ready.");
    // Deleting the fifth piece brings the add button back and leaves the first four pieces in
    // order.
    ASSERT_TRUE(rig.press("Delete content chunk 5"));
    EXPECT_NE(rig.button("Add dictation"), nullptr);
    EXPECT_EQ(rig.pieces(), (QStringList{"1", "2", "3", "4"}));
}

TEST(ComposeDialog, ClosingWhileAPieceIsRecordedDiscardsItWithoutAnError)
{
    const struct {
        const char *how;
        std::function<void(DialogRig &)> close;
    } ways[] = {
        {"the close button", [](DialogRig &rig) { EXPECT_TRUE(rig.press("Close Compose")); }},
        {"a click beside the panel",
         [](DialogRig &rig) { QTest::mouseClick(rig.dialog, Qt::LeftButton, {}, QPoint(4, 4)); }},
    };
    // Each way of closing runs on a fresh rig, so the results of one cannot leak into the other.
    for (const auto &way : ways) {
        DialogRig rig;
        rig.dialog->open();
        rig.say(QStringLiteral("A note to Ana"));
        ASSERT_TRUE(rig.press("Dictate content"));
        // A transcript is queued and speech starts, but no pause follows, so the recording is
        // still in progress when the dialog closes.
        rig.input.answer(transcript(QStringLiteral("never heard")));
        rig.input.speak(600);
        ASSERT_TRUE(rig.recorder.isListening()) << way.how;
        // The click at (4, 4) on the dialog falls outside its panel and counts as a close.
        way.close(rig);
        EXPECT_FALSE(rig.dialog->isVisible()) << way.how;
        EXPECT_FALSE(rig.recorder.isListening()) << way.how;
        EXPECT_EQ(rig.dialog->flow().state(), ComposeState{}) << way.how;
        EXPECT_TRUE(rig.label("composeError").isEmpty()) << way.how;
        // Closing cancels the piece before it is transcribed, so only the goal ever reached the
        // transcriber.
        EXPECT_EQ(rig.input.requests().size(), 1) << way.how << ": only the goal was transcribed";
        EXPECT_TRUE(rig.accepted.isEmpty()) << way.how;
        EXPECT_EQ(rig.finished, 1) << way.how;
    }
}

TEST(ComposeDialog, AComposedMessageOfAClosedDialogIsNotTakenForANewerOne)
{
    DialogRig rig;
    // Opens the dialog, dictates a goal and one piece, queues an answer and presses Compose, which
    // leaves the request waiting at the gate.
    const auto dictateAndCompose = [&rig](const QString &answer) {
        rig.dialog->open();
        rig.say(QStringLiteral("A note to Ana"));
        ASSERT_TRUE(rig.press("Dictate content"));
        rig.say(QStringLiteral("See you at ten."));
        rig.answers.push_back(answer);
        ASSERT_TRUE(rig.press("Compose"));
    };
    dictateAndCompose(QStringLiteral("An answer for the closed dialog"));
    // The dialog is closed while its compose request is still unanswered.
    ASSERT_TRUE(rig.press("Close Compose"));
    dictateAndCompose(QStringLiteral("Hi Ana, see you at ten."));
    rig.releaseCompose();  // both answers arrive, the stale one first
    // Waits until both answer tasks have returned, so the stale answer has already been handled
    // when the state is checked.
    ASSERT_TRUE(orvik::test::spin_until([&] { return rig.delivered == 2; }));
    // Only the answer to the newer request reaches the flow; the answer for the closed dialog is
    // dropped, and nothing is accepted.
    EXPECT_EQ(rig.dialog->flow().state().composedText, "Hi Ana, see you at ten.");
    EXPECT_TRUE(rig.accepted.isEmpty());
}

TEST(ComposeDialog, ErrorsAreShownAndEachHasAWayBack)
{
    DialogRig rig;
    rig.dialog->open();

    // Nothing but spaces heard for the goal.
    rig.say(QStringLiteral("   "));
    // A goal heard as nothing but spaces counts as not heard; the same text is shown as both the
    // error and the footer.
    const QString notHeard = QStringLiteral("We couldn't hear your goal. Try again somewhere quieter.");
    EXPECT_EQ(rig.label("composeError"), notHeard);
    EXPECT_EQ(rig.label("composeFooter"), notHeard);
    EXPECT_EQ(rig.button("Dictate content"), nullptr) << "content shown without a goal";
    // "Try again" clears the error and starts listening for the goal again.
    ASSERT_TRUE(rig.press("Try again"));
    EXPECT_EQ(rig.label("composeFooter"), "Listening for your goal.");
    rig.say(QStringLiteral("A status update"));

    ASSERT_TRUE(rig.press("Dictate content"));
    rig.say(QStringLiteral("All is well."));
    // An upload refused as too large, worded for dictation.
    ASSERT_TRUE(rig.press("Add dictation"));
    // The transcriber's message, which speaks of a "recording", is shown worded as a "dictation",
    // and the pieces already dictated are kept.
    rig.input.answer(std::unexpected(QStringLiteral("Audio file is too large. Try a shorter recording.")));
    rig.input.speak(800);
    rig.input.pause(1600);
    EXPECT_EQ(rig.label("composeError"), "Audio file is too large. Try a shorter dictation.");
    EXPECT_EQ(rig.pieces(), QStringList{"All is well."}) << "what was dictated is kept";
    // The content buttons shown with the error work from there.
    ASSERT_TRUE(rig.press("Add dictation"));
    EXPECT_TRUE(rig.label("composeError").isEmpty());
    rig.say(QStringLiteral("More soon."));
    EXPECT_EQ(rig.pieces(), (QStringList{"All is well.", "More soon."}));

    // The service cannot compose.
    rig.answers.push_back(std::unexpected(
        QStringLiteral("The \"Polish\" rewrite needs a language model, which the local backend does not have.")));
    // The service's own message is not shown; the dialog replaces it with a generic step error.
    ASSERT_TRUE(rig.press("Compose"));
    rig.releaseCompose();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !rig.label("composeError").isEmpty(); }));
    EXPECT_EQ(rig.label("composeError"), "Compose couldn’t complete that step. Try again.");
    // After the failure, "Try again" returns to the content with its pieces, and Compose is
    // offered again.
    ASSERT_TRUE(rig.press("Try again"));
    EXPECT_NE(rig.button("Compose"), nullptr);
    EXPECT_EQ(rig.pieces(), (QStringList{"All is well.", "More soon."}));

    // Dictating the goal again starts over.
    ASSERT_TRUE(rig.press("Dictate goal again"));
    // Re-dictating the goal discards every piece and starts listening for the goal anew.
    EXPECT_TRUE(rig.pieces().isEmpty());
    EXPECT_EQ(rig.label("composeFooter"), "Listening for your goal.");
    rig.dialog->closeDialog();
}

TEST(ComposeDialog, AMicrophoneRefusalSaysHowToAllowIt)
{
    DialogRig rig;
    // Only the next microphone opening is refused, which is the one made when the dialog opens.
    rig.input.refuseNextOpening(QStringLiteral("Permission denied"));
    rig.dialog->open();
    EXPECT_EQ(rig.label("composeError"),
              "How to allow microphone access. Open your system or browser microphone settings.");
    // After the refusal, the goal's dictate button is offered so the user can retry, and the retry
    // opens the microphone.
    EXPECT_NE(rig.button("Dictate goal"), nullptr);
    ASSERT_TRUE(rig.press("Dictate goal"));
    EXPECT_EQ(rig.label("composeFooter"), "Listening for your goal.");
}

TEST(ComposeDialog, QuietModeHidesTheHintsAndTheFooter)
{
    DialogRig rig;
    rig.dialog->open();
    rig.say(QStringLiteral("A formal e-mail"));
    EXPECT_FALSE(rig.label("composeGoalHint").isEmpty());
    EXPECT_FALSE(rig.label("composeContentHint").isEmpty());
    EXPECT_FALSE(rig.label("composeFooter").isEmpty());
    // Quiet mode hides the hints and the footer, but keeps the intro and the dictation buttons.
    rig.dialog->setQuietMode(true);
    EXPECT_TRUE(rig.label("composeGoalHint").isEmpty());
    EXPECT_TRUE(rig.label("composeContentHint").isEmpty());
    EXPECT_TRUE(rig.label("composeFooter").isEmpty());
    EXPECT_FALSE(rig.label("composeIntro").isEmpty());
    EXPECT_NE(rig.button("Dictate content"), nullptr);
}

}  // namespace
