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
#include <QTest>
#include <QTextDocument>

#include "tests/ui/core/card/card_states.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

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
    explicit Signals(DictationCard &card)
    {
        auto note = [this](const QString &name) { return [this, name] { seen << name; }; };
        QObject::connect(&card, &DictationCard::signInRequested, &card,
                         [this](const QString &e, const QString &d, const QString &i) {
                             seen << QStringLiteral("signIn:%1|%2|%3").arg(e, d, i);
                         });
        QObject::connect(&card, &DictationCard::checkConfirmationRequested, &card, note("checkConfirmation"));
        QObject::connect(&card, &DictationCard::useDifferentEmailRequested, &card, note("useDifferentEmail"));
        QObject::connect(&card, &DictationCard::firstRunDismissed, &card, note("firstRunDismissed"));
        QObject::connect(&card, &DictationCard::copyRequested, &card, note("copy"));
        QObject::connect(&card, &DictationCard::copyToInsertRequested, &card, note("copyToInsert"));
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
    QStringList seen;
    QList<ErrorAction> actions;
};

struct CardFixture : ::testing::Test {
    CardFixture()
    {
        card.setClock([] { return kNow; });
        card.resize(560, 640);
        card.show();
    }
    bool shown(QWidget *widget) const { return widget && widget->isVisibleTo(&card); }
    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(shown(button)) << button->objectName().toStdString();
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The visible text of a rich-text label.
    static QString plainText(QLabel *label)
    {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText().remove(QChar(0x200E)).simplified();
    }

    DictationCard card;
    Signals signals_{card};
};

}  // namespace

TEST_F(CardFixture, SignedOutShowsTheSignInFormAndSendsWhatWasTyped)
{
    DictationCardState state;
    state.signIn.deviceName = QStringLiteral("Orvik desktop");
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::SignedOut);
    SignInPanel *panel = card.signInPanel();
    EXPECT_TRUE(shown(panel->emailField()));
    EXPECT_FALSE(shown(card.footer()));
    EXPECT_FALSE(shown(card.earlierSection()));
    EXPECT_EQ(card.findChild<QFrame *>(QStringLiteral("slip"))->accessibleName(), QStringLiteral("Sign in"));

    QTest::keyClicks(panel->emailField(), QStringLiteral(" Me@Example.com"));
    // An unrelated update keeps what is being typed.
    state.signIn.authMessage = QStringLiteral("Check me@example.com for the link that confirms this PC.");
    card.setState(state);
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral(" Me@Example.com"));
    click(panel->sendLinkButton());
    QTest::keyClick(panel->emailField(), Qt::Key_Return);
    EXPECT_EQ(signals_.seen, QStringList(2, QStringLiteral("signIn: Me@Example.com|Orvik desktop|")));

    state.signIn.busy = true;
    card.setState(state);
    EXPECT_FALSE(panel->sendLinkButton()->isEnabled());
    QTest::keyClick(panel->emailField(), Qt::Key_Return);
    EXPECT_EQ(signals_.seen.size(), 2);
    EXPECT_EQ(panel->inviteCodeField()->echoMode(), QLineEdit::Password);
}

TEST_F(CardFixture, SignInFieldsFollowTheMainWindowsCopy)
{
    // The main window keeps the fields as they are edited and empties the
    // invite code once it was sent.
    DictationCardState state;
    state.signIn.deviceName = QStringLiteral("Orvik desktop");
    card.setState(state);
    QObject::connect(&card, &DictationCard::signInFieldsEdited, &card,
                     [&](const QString &email, const QString &device, const QString &invite) {
                         state.signIn.email = email;
                         state.signIn.deviceName = device;
                         state.signIn.inviteCode = invite;
                         card.setState(state);
                     });
    SignInPanel *panel = card.signInPanel();
    QTest::keyClicks(panel->inviteCodeField(), QStringLiteral("BETA-1"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("a@b.c"));
    EXPECT_EQ(state.signIn.inviteCode, QStringLiteral("BETA-1"));
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("a@b.c"));

    state.signIn.inviteCode.clear();
    card.setState(state);
    EXPECT_EQ(panel->inviteCodeField()->text(), QString());
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("a@b.c"));
    EXPECT_EQ(panel->deviceNameField()->text(), QStringLiteral("Orvik desktop"));
}

TEST_F(CardFixture, APendingConfirmationShowsTheConfirmationPanel)
{
    DictationCardState state;
    state.signIn.pendingEmail = QStringLiteral("me@example.com");
    card.setState(state);
    SignInPanel *panel = card.signInPanel();
    EXPECT_FALSE(shown(panel->emailField()));
    const auto texts = panel->findChildren<QLabel *>();
    EXPECT_TRUE(std::ranges::any_of(texts, [&](QLabel *l) {
        return shown(l) && l->text() == QStringLiteral("We emailed a link to me@example.com. Open it on this PC and "
                                                       "dictation turns on here — this screen updates on its own.");
    }));
    click(panel->checkAgainButton());
    click(panel->useDifferentEmailButton());
    EXPECT_EQ(signals_.seen, (QStringList{"checkConfirmation", "useDifferentEmail"}));

    state.signIn.busy = true;
    card.setState(state);
    EXPECT_EQ(panel->checkAgainButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(panel->checkAgainButton()->isEnabled());
    EXPECT_FALSE(panel->useDifferentEmailButton()->isEnabled());
}

TEST_F(CardFixture, FirstRunTeachesChoosesTheLanguageAndIsDismissed)
{
    DictationCardState state = idleCard();
    state.firstRunDismissed = false;
    state.inputLanguage = QStringLiteral("he");
    card.setState(state);
    ASSERT_EQ(card.slip(), SlipState::FirstRun);
    EXPECT_EQ(card.findChild<QFrame *>(QStringLiteral("slip"))->accessibleName(), QStringLiteral("How Orvik works"));
    FirstRunLesson *lesson = card.firstRunLesson();
    const auto labels = lesson->findChildren<QLabel *>();
    QStringList lines;
    for (QLabel *label : labels)
        lines << plainText(label);
    EXPECT_TRUE(lines.contains(QStringLiteral("Press Alt+Space in any app — Word, Slack, your browser.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Speak normally. Mix Hebrew, Russian and English in one sentence.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Your text lands where you were typing. A copy appears here.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Your audio is never stored.")));

    QStringList names;
    for (const char *code : {"auto", "en", "fr", "es", "de", "he", "ru", "zh", "ja"})
        names << lesson->languageButton(QString::fromLatin1(code))->text();
    EXPECT_EQ(names, (QStringList{"Auto-detect", "English", "Français", "Español", "Deutsch", "עברית", "Русский",
                                  "中文", "日本語"}));
    EXPECT_TRUE(lesson->languageButton(QStringLiteral("he"))->isChecked());
    EXPECT_FALSE(lesson->languageButton(QStringLiteral("en"))->isChecked());
    click(lesson->languageButton(QStringLiteral("ru")));
    click(lesson->languageButton(QStringLiteral("he")));  // pressing the marked one keeps it marked
    EXPECT_TRUE(lesson->languageButton(QStringLiteral("he"))->isChecked());
    HintRow *hint = card.hintRow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->startButton()->property("prominent").toBool());
    click(hint->startButton());
    click(lesson->gotItButton());
    EXPECT_EQ(signals_.seen, (QStringList{"language:ru", "language:he", "start", "firstRunDismissed"}));
    EXPECT_FALSE(shown(card.earlierSection()));

    // Once dismissed: idleEmpty with History on, historyOff without.
    state.firstRunDismissed = true;
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::IdleEmpty);
    state.storeHistory = false;
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::HistoryOff);
}

TEST_F(CardFixture, IdleTranscriptWithMetaLineCopyActionsAndPrivacyNote)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("  Hello world  ");
    state.transcriptTime = kNow.addSecs(-61 * 60).toString(Qt::ISODate);
    state.privacyReceipt = QJsonObject{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 830}};
    card.setState(state);
    ASSERT_EQ(card.slip(), SlipState::IdleWithSlip);
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("Hello world"));
    ASSERT_NE(card.metaRow(), nullptr);
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Clean, Auto, 1h ago"));
    EXPECT_TRUE(shown(card.metaRow()->picker()));
    EXPECT_EQ(card.privacyNoteLabel()->text(), QStringLiteral("Audio discarded after 830 ms"));
    EXPECT_TRUE(shown(card.privacyNoteLabel()));
    EXPECT_FALSE(card.hintRow()->startButton()->property("prominent").toBool());
    click(card.copyButton());
    click(card.copyToInsertButton());
    EXPECT_EQ(signals_.seen, (QStringList{"copy", "copyToInsert"}));

    state.mode = QStringLiteral("translate");
    state.outputLanguage = QStringLiteral("French");
    state.transcriptTime.clear();
    card.setState(state);
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Translate, Auto → French"));

    // Without a transcript: the empty text, no copy actions, a prominent start.
    state.transcript = QStringLiteral("   ");
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::IdleEmpty);
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("Your transcript appears here."));
    EXPECT_FALSE(shown(card.copyButton()));
    EXPECT_EQ(card.metaRow(), nullptr);
    EXPECT_TRUE(card.hintRow()->startButton()->property("prominent").toBool());
    EXPECT_FALSE(shown(card.privacyNoteLabel()));
}

TEST_F(CardFixture, HintRowCarriesTheWarningNoticeAndHotkeyFailure)
{
    DictationCardState state = idleCard();
    state.hotkey.clear();  // shown as Alt+Space
    state.transcript = QStringLiteral("hi");
    state.firstWarning = QStringLiteral("Speech was quiet");
    state.notice = QStringLiteral("Copied to clipboard.");
    state.hotkeyRegistrationFailed = true;
    card.setState(state);
    HintRow *hint = card.hintRow();
    QStringList texts;
    for (QLabel *label : hint->findChildren<QLabel *>())
        if (shown(label))
            texts << plainText(label);
    EXPECT_TRUE(texts.contains(QStringLiteral("Press Alt+Space in any app"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Speech was quiet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Copied to clipboard.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Alt+Space couldn't register.")));
    click(hint->changeHotkeyButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("changeHotkey")});

    state.firstWarning.clear();
    state.notice.clear();
    state.hotkeyRegistrationFailed = false;
    card.setState(state);
    EXPECT_FALSE(shown(hint->changeHotkeyButton()));
    EXPECT_FALSE(shown(hint->findChild<QLabel *>(QStringLiteral("notice"))));
}

TEST_F(CardFixture, RecordingShowsTheLiveTextAndLocksTheChoices)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("earlier text");
    state.error = DictationError{ErrorVariant::Microphone, QString(), false};
    state.recording = true;
    state.inputLanguage = QStringLiteral("fr");
    state.liveSettled = QStringLiteral("Bonjour");
    state.livePartial = QStringLiteral("tout le");
    card.setState(state);
    ASSERT_EQ(card.slip(), SlipState::Recording);
    EXPECT_EQ(plainText(card.liveLabel()), QStringLiteral("Bonjour tout le▍"));
    ASSERT_NE(card.metaRow(), nullptr);
    EXPECT_EQ(card.metaRow()->text(), QStringLiteral("Clean, French"));
    EXPECT_FALSE(shown(card.metaRow()->picker()));
    EXPECT_FALSE(shown(card.earlierSection()));
    const auto labels = card.findChildren<QLabel *>();
    EXPECT_TRUE(std::ranges::any_of(labels, [&](QLabel *l) {
        return shown(l) && plainText(l) == QStringLiteral("Press Alt+Space again to stop");
    }));
    CardFooter *footer = card.footer();
    EXPECT_TRUE(shown(footer));
    EXPECT_FALSE(footer->modeButton(QStringLiteral("clean"))->isEnabled());
    EXPECT_TRUE(footer->modeButton(QStringLiteral("clean"))->isChecked());
    EXPECT_EQ(footer->modeChoice()->accessibleName(), QStringLiteral("Dictation mode (locked while dictating)"));
    click(card.stopButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("stop")});

    // Processing: the text without caret, no meta line, no stop.
    state.processing = true;
    state.livePartial.clear();
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::Processing);
    EXPECT_EQ(plainText(card.liveLabel()), QStringLiteral("Bonjour"));
    EXPECT_FALSE(shown(card.stopButton()));
    EXPECT_EQ(card.metaRow(), nullptr);
    EXPECT_FALSE(footer->modeButton(QStringLiteral("translate"))->isEnabled());

    // Back to idle: the modes are free again and a choice is reported.
    state.processing = state.recording = false;
    state.error.reset();
    card.setState(state);
    EXPECT_EQ(footer->modeChoice()->accessibleName(), QStringLiteral("Dictation mode"));
    EXPECT_EQ(footer->findChild<QLabel *>(QStringLiteral("usageLabel"))->text(), QStringLiteral("3 of 30 min today"));
    click(footer->modeButton(QStringLiteral("translate")));
    EXPECT_EQ(signals_.seen.last(), QStringLiteral("mode:translate"));
}

TEST_F(CardFixture, EachErrorCardShowsItsTextsAndRaisesItsAction)
{
    struct Case {
        DictationError error;
        QString title;
        QString body;
        QString action;
        ErrorAction raised;
        bool startOffered;
        bool steps;
    };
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
        EXPECT_EQ(card.findChild<QFrame *>(QStringLiteral("slip"))->accessibleName(),
                  QStringLiteral("Current dictation"));
        signals_.actions.clear();
        click(card.errorActionButton());
        ASSERT_EQ(signals_.actions.size(), 1);
        EXPECT_EQ(int(signals_.actions.first()), int(c.raised));
    }
}

TEST_F(CardFixture, OfflineCardChecksReadinessAgain)
{
    DictationCardState state = idleCard();
    state.offline = true;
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
    click(card.checkAgainButton());
    EXPECT_EQ(signals_.seen, QStringList{QStringLiteral("readinessCheck")});
}

TEST_F(CardFixture, EarlierListChoosesItemsAndOpensHistoryOrItsSettings)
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
    card.setState(state);
    EarlierSection *earlier = card.earlierSection();
    ASSERT_TRUE(shown(earlier));
    EXPECT_EQ(earlier->accessibleName(), QStringLiteral("Earlier dictations"));
    ASSERT_EQ(earlier->itemButtons().size(), 2);
    QStringList metas;
    for (QPushButton *item : earlier->itemButtons())
        metas << item->accessibleDescription();
    EXPECT_EQ(metas, (QStringList{"5m, Exact", "—, Translate"}));
    EXPECT_TRUE(std::ranges::any_of(earlier->itemButtons().first()->findChildren<QLabel *>(),
                                    [](QLabel *l) { return l->text() == QStringLiteral("HE"); }));
    EXPECT_FALSE(std::ranges::any_of(earlier->itemButtons().last()->findChildren<QLabel *>(),
                                     [](QLabel *l) { return l->objectName() == QStringLiteral("languageTag"); }));
    click(earlier->itemButtons()[1]);
    click(earlier->openHistoryButton());
    EXPECT_EQ(signals_.seen, (QStringList{"item:3", "openHistory"}));

    state.storeHistory = false;
    card.setState(state);
    EXPECT_EQ(card.slip(), SlipState::HistoryOff);
    EXPECT_TRUE(earlier->itemButtons().isEmpty());
    EXPECT_FALSE(shown(earlier->openHistoryButton()));
    EXPECT_TRUE(std::ranges::any_of(earlier->findChildren<QLabel *>(), [&](QLabel *l) {
        return shown(l) &&
               l->text() == QStringLiteral("History is off. Dictations stay on this PC for this session only.");
    }));
    click(earlier->turnOnHistoryButton());
    EXPECT_EQ(signals_.seen.last(), QStringLiteral("privacySettings"));
    // historyOff keeps the transcript and its copy actions.
    EXPECT_EQ(card.transcriptLabel()->text(), QStringLiteral("current"));
    EXPECT_TRUE(shown(card.copyButton()));
}

TEST_F(CardFixture, HebrewInterfaceRunsRightToLeftWhileUserTextKeepsItsDirection)
{
    DictationCardState state = idleCard();
    state.transcript = QStringLiteral("An English dictation");
    card.setState(state);
    card.setTranslator(i18n::Translator(QStringLiteral("he")));
    EXPECT_EQ(card.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(card.transcriptLabel()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("העתקה"));
    EXPECT_EQ(card.metaRow()->picker()->text(), QStringLiteral("אוטומטי ▾"));

    card.setTranslator(i18n::Translator(QStringLiteral("en")));
    state.transcript = QStringLiteral("שלום, מה שלומך?");
    card.setState(state);
    EXPECT_EQ(card.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(card.transcriptLabel()->layoutDirection(), Qt::RightToLeft);

    state.recording = true;
    state.liveSettled = QStringLiteral("Привет");
    card.setTranslator(i18n::Translator(QStringLiteral("he")));
    card.setState(state);
    EXPECT_EQ(card.liveLabel()->layoutDirection(), Qt::LeftToRight);
}
