// The main dictation card driven through its states: what each shows, which
// signal each control raises, the language of its texts and their direction.

#include "ui/core/card/card_footer.h"
#include "ui/core/card/dictation_card.h"
#include "ui/core/card/earlier_list.h"
#include "ui/core/card/first_run_lesson.h"
#include "ui/core/card/hint_row.h"
#include "ui/core/card/language_picker.h"
#include "ui/core/card/meta_row.h"
#include "ui/core/card/sign_in_panel.h"

#include "tests/support/qt_printers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include "tests/ui/core/card/card_states.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

// Drives one DictationCard through states built by small factory functions and checks which slip
// state it lands in, which widgets are visible, the texts they show and the signals its controls
// raise. Each test calls setState, sometimes twice to check a change from one state to the next,
// and reads widgets through the card's accessors. A Signals object, connected when the fixture is
// built, logs every emitted signal in order, so clicks can be compared against one expected list.
// The card's clock is fixed to kNow, a UTC instant parsed from ISO text, and the factories derive
// transcript and history times from it, so relative ages stay stable.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

// Builds on the shared signed-in state and fills in the values the expectations quote: the lesson
// and stop hints name Alt+Space, and the footer's usage label must equal the string set here.
DictationCardState idleCard()
{
    DictationCardState state = orvik::test::signedInCardState();
    state.outputLanguage = QStringLiteral("English");
    state.hotkey = QStringLiteral("Alt+Space");
    state.usageLabel = QStringLiteral("3 of 30 min today");
    return state;
}

// Records the card's signals by name, with their arguments.
struct Signals {
    // Passing the card as the context object ties each connection's lifetime to the card.
    // Argument-less signals are logged by name through note. Signals with arguments are logged as
    // name:argument, and error actions go to their own list.
    explicit Signals(DictationCard &card)
    {
        // A slot factory: each call returns a lambda that holds its own copy of the name, so one
        // helper serves every signal that carries no arguments.
        auto note = [this](const QString &name) { return [this, name] { seen << name; }; };
        // Email, device name and invite code are joined with '|' so one string compares all three;
        // an empty invite code leaves a trailing '|'.
        QObject::connect(&card, &DictationCard::signInRequested, &card,
                         [this](const QString &e, const QString &d, const QString &i) {
                             seen << QStringLiteral("signIn:%1|%2|%3").arg(e, d, i);
                         });
        QObject::connect(&card, &DictationCard::checkConfirmationRequested, &card, note("checkConfirmation"));
        QObject::connect(&card, &DictationCard::useDifferentEmailRequested, &card, note("useDifferentEmail"));
        QObject::connect(&card, &DictationCard::firstRunDismissed, &card, note("firstRunDismissed"));
        QObject::connect(&card, &DictationCard::copyRequested, &card, note("copy"));
        QObject::connect(&card, &DictationCard::copyToInsertRequested, &card, note("copyToInsert"));
        // Kept as enum values rather than text, so the error-card test can compare them with its
        // case table.
        QObject::connect(&card, &DictationCard::errorActionRequested, &card,
                         [this](ErrorAction action) { actions << action; });
        QObject::connect(&card, &DictationCard::readinessCheckRequested, &card, note("readinessCheck"));
        QObject::connect(&card, &DictationCard::startDictationRequested, &card, note("start"));
        QObject::connect(&card, &DictationCard::stopDictationRequested, &card, note("stop"));
        QObject::connect(&card, &DictationCard::changeHotkeyRequested, &card, note("changeHotkey"));
        QObject::connect(&card, &DictationCard::historyItemChosen, &card,
                         [this](const QString &id) { seen << QStringLiteral("item:") + id; });
        QObject::connect(&card, &DictationCard::openHistoryRequested, &card, note("openHistory"));
        QObject::connect(&card, &DictationCard::openLanguageSettingsRequested, &card, note("languageSettings"));
        QObject::connect(&card, &DictationCard::openPrivacySettingsRequested, &card, note("privacySettings"));
        QObject::connect(&card, &DictationCard::inputLanguageChanged, &card,
                         [this](const QString &code) { seen << QStringLiteral("language:") + code; });
        QObject::connect(&card, &DictationCard::modeChanged, &card,
                         [this](const QString &mode) { seen << QStringLiteral("mode:") + mode; });
    }
    // Every logged signal in emission order; tests compare the whole list, so an extra or missing
    // signal fails.
    QStringList seen;
    // Filled only by errorActionRequested; the error test clears it before each click.
    QList<ErrorAction> actions;
};

struct DictationCardTest : ::testing::Test {
    // The clock is set before the card is shown and before any state is applied, so every relative
    // time the card formats is measured from kNow.
    DictationCardTest()
    {
        card.setClock([] { return kNow; });
        card.resize(560, 640);
        card.show();
    }
    // A missing widget counts as hidden. isVisibleTo asks whether the widget would be visible
    // relative to the card, so a widget inside a hidden sub-panel reads as hidden even if its own
    // flag is set.
    bool shown(QWidget *widget) const { return widget && widget->isVisibleTo(&card); }
    // Checks that the button is visible and enabled before clicking, so a click a hidden or
    // disabled button would ignore fails with the button's object name. ASSERT in a void helper
    // only returns from the helper; the calling test continues.
    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(shown(button)) << button->objectName().toStdString();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The visible text of a rich-text label.
    static QString plainText(QLabel *label)
    {
        // Parsing the label's text as HTML strips tags and turns entities back into characters, so
        // marked-up labels compare against plain strings.
        QTextDocument document;
        document.setHtml(label->text());
        // Without the marks that only steer the direction of a hotkey.
        static const QRegularExpression marks(QStringLiteral("[\u200E\u2066-\u2069]"));
        // simplified collapses runs of whitespace into single spaces and trims both ends, so
        // spacing left by markup does not affect comparisons.
        return document.toPlainText().remove(marks).simplified();
    }

    // The labels the widget shows, as plain text.
    QStringList shownTexts(QWidget *widget) const
    {
        // findChildren searches recursively, so labels nested in sub-widgets are included; only
        // labels visible relative to the card are kept.
        QStringList texts;
        for (QLabel *label : widget->findChildren<QLabel *>())
            if (shown(label))
                texts << plainText(label);
        return texts;
    }
    // The slip frame is found by object name. Its accessible name tells assistive tools which
    // state the card is in, for example 'Sign in' when signed out.
    QString slipName() const { return card.findChild<QFrame *>(QStringLiteral("slip"))->accessibleName(); }

    // Declared before signals_, so the card already exists when signals_ is initialised with it
    // and connects to it.
    DictationCard card;
    Signals signals_{card};
};

// A default state with only a device name is the signed-out case. The device name is the second
// field the sign-in signal reports.
DictationCardState signedOut()
{
    DictationCardState state;
    state.signIn.deviceName = QStringLiteral("Orvik desktop");
    return state;
}

// A pending email on an otherwise default state selects the confirmation panel, whose message
// quotes that email.
DictationCardState awaitingConfirmation()
{
    DictationCardState state;
    state.signIn.pendingEmail = QStringLiteral("me@example.com");
    return state;
}

// firstRunDismissed false on a signed-in idle state selects the FirstRun slip. Hebrew as the
// spoken language lets the lesson test check that one button other than English is marked.
DictationCardState firstRun()
{
    DictationCardState state = idleCard();
    state.firstRunDismissed = false;
    state.inputLanguage = QStringLiteral("he");
    return state;
}

// The spaces around the text test trimming. A time 61 minutes before kNow is expected to read '1h
// ago'. The receipt's 830 ms in memory becomes the note 'Audio discarded after 830 ms'.
DictationCardState withTranscript()
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("  Hello world  ");
    state.transcriptTime = kNow.addSecs(-61 * 60).toString(Qt::ISODate);
    state.privacyReceipt = QJsonObject{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 830}};
    return state;
}

// Sets everything the hint row can carry at once: a warning, a notice and a failed hotkey
// registration. A transcript is present so the state is idle with a slip.
DictationCardState withHints()
{
    DictationCardState state = idleCard();
    state.hotkey.clear();  // shown as the default, Ctrl+Alt+Space on Linux
    state.transcript = QStringLiteral("hi");
    state.firstWarning = QStringLiteral("Speech was quiet");
    state.notice = QStringLiteral("Copied to clipboard.");
    state.hotkeyRegistrationFailed = true;
    return state;
}

// An older transcript and a microphone error are left in place to show that recording takes
// precedence: the slip is Recording, and the live text comes from liveSettled and livePartial.
DictationCardState recording()
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("earlier text");
    state.error = DictationError{ErrorVariant::Microphone, QString(), false};
    state.recording = true;
    state.inputLanguage = QStringLiteral("fr");
    state.liveSettled = QStringLiteral("Bonjour");
    state.livePartial = QStringLiteral("tout le");
    return state;
}

// Derived from recording, so only the processing flag and the cleared partial differ; the expected
// live text is then the settled part alone.
DictationCardState processing()
{
    DictationCardState state = recording();
    state.processing = true;
    state.livePartial.clear();
    return state;
}

// Item 1 has the same text as the current transcript, and the list tests expect only items 2 and
// 3. Item 2 is 300 seconds old and Hebrew. Item 3 has an unparsable time.
DictationCardState withEarlierItems()
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("current");
    state.historyItems = {
        {QStringLiteral("1"), QStringLiteral("current"), QStringLiteral("auto"), QStringLiteral("clean"), {}},
        {QStringLiteral("2"), QStringLiteral("Shalom"), QStringLiteral("he"), QStringLiteral("transcribe_only"),
         kNow.addSecs(-300).toString(Qt::ISODate)},
        {QStringLiteral("3"), QStringLiteral("Later"), QStringLiteral("auto"), QStringLiteral("translate"),
         QStringLiteral("garbage")},
    };
    return state;
}

}  // namespace

// ---------------------------------------------------------------- signing in

TEST_F(DictationCardTest, SignedOutShowsTheSignInFormOnly)
{
    card.setState(signedOut());
    EXPECT_EQ(card.slip(), SlipState::SignedOut);
    SignInPanel *panel = card.signInPanel();
    EXPECT_TRUE(shown(panel->emailField()));
    EXPECT_FALSE(shown(card.footer()));
    EXPECT_FALSE(shown(card.earlierSection()));
    EXPECT_EQ(slipName(), QStringLiteral("Sign in"));
    // The invite code field masks its input.
    EXPECT_EQ(panel->inviteCodeField()->echoMode(), QLineEdit::Password);
}

TEST_F(DictationCardTest, AnUnrelatedUpdateKeepsWhatIsBeingTyped)
{
    DictationCardState state = signedOut();
    card.setState(state);
    QTest::keyClicks(card.signInPanel()->emailField(), QStringLiteral(" Me@Example.com"));
    state.signIn.authMessage = QStringLiteral("Check me@example.com for the link that confirms this PC.");
    // Re-applying a state whose email is still empty must not wipe the field; what was typed
    // survives, leading space and capitals included.
    card.setState(state);
    EXPECT_EQ(card.signInPanel()->emailField()->text(), QStringLiteral(" Me@Example.com"));
}

TEST_F(DictationCardTest, TheSignInFormSendsWhatWasTypedByButtonOrReturn)
{
    card.setState(signedOut());
    SignInPanel *panel = card.signInPanel();
    QTest::keyClicks(panel->emailField(), QStringLiteral(" Me@Example.com"));
    click(panel->sendLinkButton());
    QTest::keyClick(panel->emailField(), Qt::Key_Return);
    // The button and Return each send once, so two identical entries are expected. The email goes
    // out exactly as typed, and the empty invite code leaves the last field blank.
    EXPECT_EQ(signals_.seen, QStringList(2, QStringLiteral("signIn: Me@Example.com|Orvik desktop|")));
}

TEST_F(DictationCardTest, ABusySignInSendsNothingMore)
{
    DictationCardState state = signedOut();
    state.signIn.busy = true;
    card.setState(state);
    SignInPanel *panel = card.signInPanel();
    QTest::keyClicks(panel->emailField(), QStringLiteral("me@example.com"));
    EXPECT_FALSE(panel->sendLinkButton()->isEnabled());
    // Return must be ignored while busy too, not only the disabled button.
    QTest::keyClick(panel->emailField(), Qt::Key_Return);
    EXPECT_TRUE(signals_.seen.isEmpty());
}

// The main window keeps the fields as they are edited and sets them back.
class SignInFieldsTest : public DictationCardTest {
protected:
    // Acts as the main window: each edit signal writes the three fields into the kept state and
    // feeds it straight back through setState. Every keystroke therefore round-trips through
    // setState while typing continues.
    SignInFieldsTest()
    {
        state.signIn.deviceName = QStringLiteral("Orvik desktop");
        card.setState(state);
        QObject::connect(&card, &DictationCard::signInFieldsEdited, &card,
                         [this](const QString &email, const QString &device, const QString &invite) {
                             state.signIn.email = email;
                             state.signIn.deviceName = device;
                             state.signIn.inviteCode = invite;
                             card.setState(state);
                         });
    }

    // The state kept on the main window's behalf. It starts with only the device name and is
    // rewritten by the edit handler.
    DictationCardState state;
};

TEST_F(SignInFieldsTest, EditedFieldsGoToTheMainWindowAndStayAsTyped)
{
    SignInPanel *panel = card.signInPanel();
    QTest::keyClicks(panel->inviteCodeField(), QStringLiteral("BETA-1"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("a@b.c"));
    // Each keystroke emitted the edit signal, so the kept state already holds the full strings
    // once typing ends.
    EXPECT_EQ(state.signIn.inviteCode, QStringLiteral("BETA-1"));
    EXPECT_EQ(state.signIn.email, QStringLiteral("a@b.c"));
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("a@b.c"));
}

TEST_F(SignInFieldsTest, AnInviteCodeTheMainWindowEmptiedIsEmptiedAlone)
{
    // As after the code was sent.
    SignInPanel *panel = card.signInPanel();
    QTest::keyClicks(panel->inviteCodeField(), QStringLiteral("BETA-1"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("a@b.c"));
    // Only the invite code changes in the new state; the fields the kept state already holds must
    // be left as they are.
    state.signIn.inviteCode.clear();
    card.setState(state);
    EXPECT_EQ(panel->inviteCodeField()->text(), QString());
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("a@b.c"));
    EXPECT_EQ(panel->deviceNameField()->text(), QStringLiteral("Orvik desktop"));
}

TEST_F(DictationCardTest, APendingConfirmationShowsTheConfirmationPanelInsteadOfTheForm)
{
    card.setState(awaitingConfirmation());
    SignInPanel *panel = card.signInPanel();
    EXPECT_FALSE(shown(panel->emailField()));
    const auto texts = panel->findChildren<QLabel *>();
    // Only visible labels count, since the hidden form may still hold other labels.
    EXPECT_TRUE(std::ranges::any_of(texts, [&](QLabel *l) {
        return shown(l) && l->text() == QStringLiteral("We emailed a link to me@example.com. Open it on this PC and "
                                                       "dictation turns on here — this screen updates on its own.");
    }));
}

TEST_F(DictationCardTest, TheConfirmationPanelChecksAgainOrTakesADifferentEmail)
{
    card.setState(awaitingConfirmation());
    SignInPanel *panel = card.signInPanel();
    click(panel->checkAgainButton());
    click(panel->useDifferentEmailButton());
    // Order matters: the check request comes before the different-email request.
    EXPECT_EQ(signals_.seen, (QStringList{"checkConfirmation", "useDifferentEmail"}));
}

TEST_F(DictationCardTest, ABusyConfirmationCheckSaysSoAndLocksBothButtons)
{
    DictationCardState state = awaitingConfirmation();
    state.signIn.busy = true;
    card.setState(state);
    SignInPanel *panel = card.signInPanel();
    // While busy, the check button reads 'Checking…' and both buttons are disabled, so nothing
    // more can be sent from the panel.
    EXPECT_EQ(panel->checkAgainButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(panel->checkAgainButton()->isEnabled());
    EXPECT_FALSE(panel->useDifferentEmailButton()->isEnabled());
}

// ---------------------------------------------------------------- the first run

TEST_F(DictationCardTest, FirstRunTeachesHowOrvikWorks)
{
    card.setState(firstRun());
    // ASSERT stops the test before the lesson is read on the wrong slip. plainText strips the
    // direction marks around the hotkey, so the lesson lines compare as plain text.
    ASSERT_EQ(card.slip(), SlipState::FirstRun);
    EXPECT_EQ(slipName(), QStringLiteral("How Orvik works"));
    const QStringList lines = shownTexts(card.firstRunLesson());
    EXPECT_TRUE(lines.contains(QStringLiteral("Press Alt+Space in any app — Word, Slack, your browser.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Speak normally. Mix Hebrew, Russian and English in one sentence.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Your text lands where you were typing. A copy appears here.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Your audio is never stored.")));
    EXPECT_FALSE(shown(card.earlierSection()));
}

TEST_F(DictationCardTest, FirstRunOffersEveryLanguageByItsOwnNameWithTheSpokenOneMarked)
{
    card.setState(firstRun());
    FirstRunLesson *lesson = card.firstRunLesson();
    QStringList names;
    // The codes are listed in the order the names are expected. Each button shows its language by
    // its own name; 'auto' shows the label Auto-detect.
    for (const char *code : {"auto", "en", "fr", "es", "de", "he", "ru", "zh", "ja"})
        names << lesson->languageButton(QString::fromLatin1(code))->text();
    EXPECT_EQ(names, (QStringList{"Auto-detect", "English", "Français", "Español", "Deutsch", "עברית", "Русский",
                                  "中文", "日本語"}));
    EXPECT_TRUE(lesson->languageButton(QStringLiteral("he"))->isChecked());
    EXPECT_FALSE(lesson->languageButton(QStringLiteral("en"))->isChecked());
}

TEST_F(DictationCardTest, FirstRunLanguageButtonsReportTheChoiceAndPressingTheMarkedOneKeepsIt)
{
    card.setState(firstRun());
    FirstRunLesson *lesson = card.firstRunLesson();
    click(lesson->languageButton(QStringLiteral("ru")));
    // Pressing the button that is already marked still reports the choice, so both choices appear,
    // and the second press must not uncheck it.
    click(lesson->languageButton(QStringLiteral("he")));
    EXPECT_TRUE(lesson->languageButton(QStringLiteral("he"))->isChecked());
    EXPECT_EQ(signals_.seen, (QStringList{"language:ru", "language:he"}));
}

TEST_F(DictationCardTest, FirstRunOffersAProminentStartAndIsDismissedWithGotIt)
{
    card.setState(firstRun());
    HintRow *hint = card.hintRow();
    ASSERT_NE(hint, nullptr);
    // Prominence is a dynamic property read as bool. It is true in the first run, and in the idle
    // tests it is true only when there is no transcript.
    EXPECT_TRUE(hint->startButton()->property("prominent").toBool());
    click(hint->startButton());
    click(card.firstRunLesson()->gotItButton());
    EXPECT_EQ(signals_.seen, (QStringList{"start", "firstRunDismissed"}));
}

TEST_F(DictationCardTest, OnceTheFirstRunIsDismissedTheCardIsEmptyOrSaysHistoryIsOff)
{
    DictationCardState state = firstRun();
    card.setState(state);
    state.firstRunDismissed = true;
    // Dismissal alone leads to IdleEmpty. Turning history off as well gives HistoryOff, so
    // HistoryOff takes precedence over the empty state.
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::IdleEmpty);
    state.storeHistory = false;
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::HistoryOff);
}

// ---------------------------------------------------------------- idle

TEST_F(DictationCardTest, AnIdleTranscriptShowsTrimmedWithItsMetaLineAndPrivacyNote)
{
    card.setState(withTranscript());
    ASSERT_EQ(card.slip(), SlipState::IdleWithSlip);
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("Hello world"));
    ASSERT_NE(card.metaRow(), nullptr);
    // Mode clean reads 'Clean', the spoken language reads 'Auto', and 61 minutes before kNow reads
    // '1h ago'.
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Clean, Auto, 1h ago"));
    // The picker is shown here while idle; during recording it is hidden.
    EXPECT_TRUE(shown(card.metaRow()->picker()));
    EXPECT_EQ(card.privacyNoteLabel()->text(), QStringLiteral("Audio discarded after 830 ms"));
    EXPECT_TRUE(shown(card.privacyNoteLabel()));
    EXPECT_FALSE(card.hintRow()->startButton()->property("prominent").toBool());
}

TEST_F(DictationCardTest, TheCopyActionsRaiseTheirSignals)
{
    card.setState(withTranscript());
    click(card.copyButton());
    click(card.copyToInsertButton());
    EXPECT_EQ(signals_.seen, (QStringList{"copy", "copyToInsert"}));
}

TEST_F(DictationCardTest, TheMetaLineOfATranslationNamesTheTargetLanguage)
{
    DictationCardState state = withTranscript();
    state.mode = QStringLiteral("translate");
    state.outputLanguage = QStringLiteral("French");
    // With no transcript time, the age part is dropped, and a translation shows the spoken
    // language, an arrow and the output language.
    state.transcriptTime.clear();
    card.setState(state);
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Translate, Auto → French"));
}

TEST_F(DictationCardTest, WithoutATranscriptTheCardOffersAProminentStartAndNoCopying)
{
    DictationCardState state = withTranscript();
    card.setState(state);
    // A transcript of only spaces counts as none. The card drops to IdleEmpty, shows a
    // placeholder, and has no meta row at all rather than a hidden one.
    state.transcript = QStringLiteral("   ");
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::IdleEmpty);
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("Your transcript appears here."));
    EXPECT_FALSE(shown(card.copyButton()));
    EXPECT_EQ(card.metaRow(), nullptr);
    EXPECT_TRUE(card.hintRow()->startButton()->property("prominent").toBool());
    EXPECT_FALSE(shown(card.privacyNoteLabel()));
}

TEST_F(DictationCardTest, TheHintRowCarriesTheWarningNoticeAndHotkeyFailure)
{
    card.setState(withHints());
    const QStringList texts = shownTexts(card.hintRow());
    // On failure, the streamed join prints every shown hint text, so a differing hotkey text is
    // easy to see.
    EXPECT_TRUE(texts.contains(QStringLiteral("Press Ctrl+Alt+Space in any app"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Speech was quiet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Copied to clipboard.")));
    // The failure message names the hotkey in effect, which is the default here because the
    // state's hotkey is empty.
    EXPECT_TRUE(texts.contains(QStringLiteral("Ctrl+Alt+Space couldn't register.")));
}

TEST_F(DictationCardTest, AHotkeyThatCouldNotRegisterOffersToChangeIt)
{
    card.setState(withHints());
    click(card.hintRow()->changeHotkeyButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("changeHotkey")});
}

TEST_F(DictationCardTest, WithoutAWarningOrFailureTheHintRowShowsNeither)
{
    DictationCardState state = withHints();
    card.setState(state);
    state.firstWarning.clear();
    state.notice.clear();
    state.hotkeyRegistrationFailed = false;
    card.setState(state);
    EXPECT_FALSE(shown(card.hintRow()->changeHotkeyButton()));
    // The notice label is found by object name; once the notice is cleared it must be hidden.
    EXPECT_FALSE(shown(card.hintRow()->findChild<QLabel *>(QStringLiteral("notice"))));
}

// ---------------------------------------------------------------- dictating

TEST_F(DictationCardTest, RecordingShowsTheLiveTextWithACaretAndHowToStop)
{
    card.setState(recording());
    ASSERT_EQ(card.slip(), SlipState::Recording);
    // The settled and partial parts join with a space, and a caret ends the text while recording.
    EXPECT_EQ(plainText(card.liveLabel()), QStringLiteral("Bonjour tout le▍"));
    ASSERT_NE(card.metaRow(), nullptr);
    // While recording, the meta line shows the spoken language, with fr read as 'French', instead
    // of 'Auto', has no age part, and the picker is hidden.
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Clean, French"));
    EXPECT_FALSE(shown(card.metaRow()->picker()));
    EXPECT_FALSE(shown(card.earlierSection()));
    const auto labels = card.findChildren<QLabel *>();
    EXPECT_TRUE(std::ranges::any_of(labels, [&](QLabel *l) {
        // The stop hint quotes the hotkey; plainText removes its direction marks.
        return shown(l) && plainText(l) == QStringLiteral("Press Alt+Space again to stop");
    }));
}

TEST_F(DictationCardTest, RecordingLocksTheModes)
{
    card.setState(recording());
    CardFooter *footer = card.footer();
    EXPECT_TRUE(shown(footer));
    // Mode buttons are disabled, but the current mode stays checked, and the mode group's
    // accessible name says it is locked.
    EXPECT_FALSE(footer->modeButton(QStringLiteral("clean"))->isEnabled());
    EXPECT_TRUE(footer->modeButton(QStringLiteral("clean"))->isChecked());
    EXPECT_EQ(footer->modeChoice()->accessibleName(), QStringLiteral("Dictation mode (locked while dictating)"));
}

TEST_F(DictationCardTest, TheStopButtonStopsTheDictation)
{
    card.setState(recording());
    click(card.stopButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("stop")});
}

TEST_F(DictationCardTest, ProcessingShowsTheTextWithoutCaretMetaLineOrStop)
{
    // Applying recording first checks the change into Processing, not only a fresh Processing
    // state.
    card.setState(recording());
    card.setState(processing());
    EXPECT_EQ(card.slip(), SlipState::Processing);
    EXPECT_EQ(plainText(card.liveLabel()), QStringLiteral("Bonjour"));
    EXPECT_FALSE(shown(card.stopButton()));
    EXPECT_EQ(card.metaRow(), nullptr);
    // Modes stay locked while processing.
    EXPECT_FALSE(card.footer()->modeButton(QStringLiteral("translate"))->isEnabled());
}

TEST_F(DictationCardTest, BackToIdleTheModesAreFreeAgainAndAChoiceIsReported)
{
    DictationCardState state = processing();
    card.setState(state);
    // The error is cleared as well as both flags, because in the error test an error with neither
    // flag set shows the error card instead of idle.
    state.processing = state.recording = false;
    state.error.reset();
    card.setState(state);
    CardFooter *footer = card.footer();
    EXPECT_EQ(footer->modeChoice()->accessibleName(), QStringLiteral("Dictation mode"));
    // The usage label is found by object name and repeats idleCard's string unchanged.
    EXPECT_EQ(footer->findChild<QLabel *>(QStringLiteral("usageLabel"))->text(), QStringLiteral("3 of 30 min today"));
    click(footer->modeButton(QStringLiteral("translate")));
    EXPECT_EQ(signals_.seen.last(), QStringLiteral("mode:translate"));
}

// ---------------------------------------------------------------- errors and offline

TEST_F(DictationCardTest, EachErrorCardShowsItsTextsAndRaisesItsAction)
{
    // One row per error: the error placed in the state, the expected title, body and action text,
    // the action the button must raise, whether start is offered, and whether microphone steps
    // appear.
    struct Case {
        DictationError error;
        QString title;
        QString body;
        QString action;
        ErrorAction raised;
        bool startOffered;
        bool steps;
    };
    // The two transcription rows differ only in the error's message and flag. The first shows its
    // message as the body, offers Try again and hides start. The second shows a fixed body and
    // offers Dictate again.
    const Case cases[] = {
        {{ErrorVariant::Transcription, QStringLiteral("Dictation failed. Please try again."), true},
         QStringLiteral("Couldn't finish that dictation"),
         QStringLiteral("Dictation failed. Please try again."),
         QStringLiteral("Try again"),
         ErrorAction::RetryTranscription,
         false,
         false},
        {{ErrorVariant::Transcription, QString(), false},
         QStringLiteral("Couldn't finish that dictation"),
         QStringLiteral("Orvik couldn't finish this dictation. The captured audio is not available to resubmit, so "
                        "dictate it again."),
         QStringLiteral("Dictate again"),
         ErrorAction::DictateAgain,
         true,
         false},
        {{ErrorVariant::Microphone, QString(), false},
         QStringLiteral("Microphone access is blocked"),
         QStringLiteral("Orvik couldn't access the microphone."),
         QStringLiteral("Try again"),
         ErrorAction::RetryMicrophone,
         true,
         true},
        {{ErrorVariant::Clipboard, QStringLiteral("No clipboard."), false},
         QStringLiteral("Couldn't use the clipboard"),
         QStringLiteral("No clipboard."),
         QStringLiteral("Try again"),
         ErrorAction::RetryKeptAction,
         true,
         false},
        {{ErrorVariant::Blocked, QString(), false},
         QStringLiteral("Dictation is blocked"),
         QStringLiteral("Orvik needs an active, verified session before dictation can start."),
         QStringLiteral("Open settings"),
         ErrorAction::OpenSettings,
         true,
         false},
        {{ErrorVariant::Offline, QString(), false},
         QStringLiteral("You're offline"),
         QStringLiteral("Offline — dictation resumes when you're back."),
         QStringLiteral("Check again"),
         ErrorAction::CheckReadinessAgain,
         true,
         false},
        {{ErrorVariant::BackendNotReady, QString(), false},
         QStringLiteral("Orvik isn't ready to dictate"),
         QStringLiteral("The configured backend is not ready for dictation."),
         QStringLiteral("Open settings"),
         ErrorAction::OpenSettings,
         true,
         false},
    };
    // One card serves every row, and each row applies a new state, so this also checks that
    // switching between error kinds replaces every text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.action.toStdString());
        DictationCardState state = idleCard();
        state.error = c.error;
        state.offline = true;  // the error card wins over the offline card
        card.setState(state);
        ASSERT_EQ(card.slip(), SlipState::Error);
        EXPECT_EQ(card.errorTitleLabel()->text(), c.title);
        EXPECT_EQ(card.errorBodyLabel()->text(), c.body);
        EXPECT_EQ(card.errorActionButton()->text(), c.action);
        EXPECT_EQ(shown(card.hintRow()->startButton()), c.startOffered);
        const bool stepsShown = std::ranges::any_of(card.findChildren<QLabel *>(), [&](QLabel *l) {
            return shown(l) && l->text() == QStringLiteral("How to allow microphone access");
        });
        EXPECT_EQ(stepsShown, c.steps);
        // Every error row expects the same slip name, whatever the variant.
        EXPECT_EQ(card.findChild<QFrame *>(QStringLiteral("slip"))->accessibleName(),
                  QStringLiteral("Current dictation"));
        // Cleared before each click, so the size check counts only this row's action.
        signals_.actions.clear();
        click(card.errorActionButton());
        ASSERT_EQ(signals_.actions.size(), 1);
        // Compared as ints, which gtest prints readably on failure.
        EXPECT_EQ(int(signals_.actions.first()), int(c.raised));
    }
}

TEST_F(DictationCardTest, OfflineCardChecksReadinessAgain)
{
    DictationCardState state = idleCard();
    state.offline = true;
    // Offline with no error gives the Offline slip; in the error test, an error together with
    // offline gives Error.
    card.setState(state);
    ASSERT_EQ(card.slip(), SlipState::Offline);
    QStringList texts;
    for (QLabel *label : card.findChildren<QLabel *>())
        if (shown(label))
            texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("You're offline")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Offline — dictation resumes when you're back.")));
    EXPECT_TRUE(
        texts.contains(QStringLiteral("Dictation is unavailable while Orvik is offline. Reconnect, then try again.")));
    // The offline card's own check button raises the readiness check, not an error action.
    click(card.checkAgainButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("readinessCheck")});
}

// ---------------------------------------------------------------- earlier dictations

TEST_F(DictationCardTest, TheEarlierListShowsTheOtherDictationsWithTheirTimeModeAndLanguage)
{
    card.setState(withEarlierItems());
    EarlierSection *earlier = card.earlierSection();
    ASSERT_TRUE(shown(earlier));
    EXPECT_EQ(earlier->accessibleName(), QStringLiteral("Earlier dictations"));
    // Three history items give two buttons; the item matching the current transcript is not
    // listed.
    ASSERT_EQ(earlier->itemButtons().size(), 2);
    QStringList metas;
    for (QPushButton *item : earlier->itemButtons())
        metas << item->accessibleDescription();
    // Item 2 reads '5m', because it is 300 seconds before kNow, and transcribe_only reads 'Exact'.
    // Item 3's unparsable time reads '—', and translate reads 'Translate'.
    EXPECT_EQ(metas, (QStringList{"5m, Exact", "—, Translate"}));
    // A language tag shows he in capitals; an auto item has no tag label at all.
    EXPECT_TRUE(std::ranges::any_of(earlier->itemButtons().first()->findChildren<QLabel *>(),
                                    [](QLabel *l) { return l->text() == QStringLiteral("HE"); }));
    EXPECT_FALSE(std::ranges::any_of(earlier->itemButtons().last()->findChildren<QLabel *>(),
                                     [](QLabel *l) { return l->objectName() == QStringLiteral("languageTag"); }));
}

TEST_F(DictationCardTest, TheEarlierListChoosesAnItemOrOpensHistory)
{
    card.setState(withEarlierItems());
    EarlierSection *earlier = card.earlierSection();
    ASSERT_EQ(earlier->itemButtons().size(), 2);
    // Index 1 is the second listed button, which is item 3, hence 'item:3'.
    click(earlier->itemButtons()[1]);
    click(earlier->openHistoryButton());
    EXPECT_EQ(signals_.seen, (QStringList{"item:3", "openHistory"}));
}

TEST_F(DictationCardTest, WithHistoryOffTheEarlierListOffersToTurnItOn)
{
    DictationCardState state = withEarlierItems();
    card.setState(state);
    state.storeHistory = false;
    // History is turned off after items were shown, so the item buttons and the history link must
    // be removed, not only left out of a new card.
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::HistoryOff);
    EarlierSection *earlier = card.earlierSection();
    EXPECT_TRUE(earlier->itemButtons().isEmpty());
    EXPECT_FALSE(shown(earlier->openHistoryButton()));
    EXPECT_TRUE(std::ranges::any_of(earlier->findChildren<QLabel *>(), [&](QLabel *l) {
        return shown(l) &&
               l->text() == QStringLiteral("History is off. Dictations stay on this PC for this session only.");
    }));
    click(earlier->turnOnHistoryButton());
    // Turning history on is routed to the privacy settings signal.
    EXPECT_EQ(signals_.seen.last(), QStringLiteral("privacySettings"));
}

TEST_F(DictationCardTest, WithHistoryOffTheTranscriptAndItsCopyActionsStay)
{
    DictationCardState state = withEarlierItems();
    state.storeHistory = false;
    card.setState(state);
    // HistoryOff removes the list but keeps the current transcript and its copy action.
    ASSERT_EQ(card.slip(), SlipState::HistoryOff);
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("current"));
    EXPECT_TRUE(shown(card.copyButton()));
}

// ---------------------------------------------------------------- languages and directions

TEST_F(DictationCardTest, AHebrewInterfaceRunsRightToLeftWhileAnEnglishTranscriptKeepsItsDirection)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("An English dictation");
    card.setState(state);
    card.setTranslator(i18n::Translator(QStringLiteral("he")));
    // The translator turns the whole card right-to-left, but the transcript label follows its own
    // text, so English stays left-to-right.
    EXPECT_EQ(card.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(card.transcriptLabel()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("העתקה"));
    // The copy label and the picker text come from the Hebrew translator; the picker keeps its
    // arrow.
    EXPECT_EQ(card.metaRow()->picker()->text(), QStringLiteral("אוטומטי ▾"));
}

TEST_F(DictationCardTest, AHebrewTranscriptRunsRightToLeftInAnEnglishInterface)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("שלום, מה שלומך?");
    card.setState(state);
    card.setTranslator(i18n::Translator(QStringLiteral("he")));
    // Switching to Hebrew and back checks that the layout returns to left-to-right while the
    // transcript's direction still comes from its text.
    card.setTranslator(i18n::Translator(QStringLiteral("en")));
    EXPECT_EQ(card.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(card.transcriptLabel()->layoutDirection(), Qt::RightToLeft);
}

TEST_F(DictationCardTest, LiveRussianTextRunsLeftToRightInAHebrewInterface)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("שלום, מה שלומך?");
    state.recording = true;
    state.liveSettled = QStringLiteral("Привет");
    // The translator is set before the state here, the reverse of the other direction tests. The
    // live label takes its direction from the Russian live text, not from the Hebrew transcript or
    // interface.
    card.setTranslator(i18n::Translator(QStringLiteral("he")));
    card.setState(state);
    EXPECT_EQ(card.liveLabel()->layoutDirection(), Qt::LeftToRight);
}
