// The main card in Hebrew and Russian: every state and every error card
// shows no English beyond key names and names, whatever the program keeps
// in English underneath; Hebrew lines read right to left, also those that
// start with a hotkey; and a picture of each Hebrew state for review.

#include "ui/core/card/dictation_card.h"
#include "ui/core/dictation/dictation_error.h"
#include "ui/i18n/translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include "tests/ui/core/card/card_states.h"
#include "tests/ui/support/shown_texts.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::ShownText;

namespace {

// A fixed clock, so relative times on the card render the same on every run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

QString english(const char *key)
{
    // English text for a key. States store English wording, as the program does, so the card must
    // translate it rather than show it as stored.
    return i18n::englishText(QString::fromLatin1(key));
}

// Signed in with a hotkey, a Hebrew transcript from 21 minutes before kNow, and two history items:
// a Hebrew "clean" item two hours old and a Russian "transcribe_only" item three days old.
DictationCardState signedIn()
{
    DictationCardState state = orvik::test::signedInCardState();
    state.hotkey = QStringLiteral("Ctrl+Alt+Space");
    // The user's own words are Hebrew here, so that any Latin word on the
    // card is the interface's.
    state.transcript = QStringLiteral("נדבר מחר בבוקר על התקציב.");
    state.transcriptTime = kNow.addSecs(-21 * 60).toString(Qt::ISODate);
    state.historyItems = {{QStringLiteral("1"), QStringLiteral("לקנות חלב ולחם בדרך הביתה"), QStringLiteral("he"),
                           QStringLiteral("clean"), kNow.addSecs(-2 * 3600).toString(Qt::ISODate)},
                          {QStringLiteral("2"), QStringLiteral("Привет, увидимся завтра."), QStringLiteral("ru"),
                           QStringLiteral("transcribe_only"), kNow.addSecs(-3 * 86400).toString(Qt::ISODate)}};
    return state;
}

DictationCardState withError(ErrorVariant variant, const QString &reason, bool canRetry = false)
{
    DictationCardState state = signedIn();
    // The error is set on a signed-in state; canRetry is false unless the caller asks for a retry.
    state.error = DictationError{variant, reason, canRetry};
    return state;
}

struct NamedState {
    QString name;
    DictationCardState state;
};

// Every page of the card, and every error card with the reasons the
// program words in English.
std::vector<NamedState> states()
{
    // The order of the list is only the order of the reports and pictures; each entry is named for
    // SCOPED_TRACE and the picture's file name.
    std::vector<NamedState> states;
    DictationCardState signedOut;
    states.push_back({QStringLiteral("signed-out"), signedOut});
    DictationCardState confirm;
    confirm.signIn.pendingEmail = QStringLiteral("ana@example.com");
    // The message is the English template filled with the address, the form in which the program
    // keeps it.
    confirm.signIn.authMessage =
        i18n::fillTemplate(english("account.message.check_email"), QStringLiteral("{email}"), "ana@example.com");
    states.push_back({QStringLiteral("confirm-email"), confirm});
    DictationCardState expired;
    expired.signIn.authMessage = english("account.message.restore_expired");
    states.push_back({QStringLiteral("sign-in-expired"), expired});

    DictationCardState firstRun = signedIn();
    firstRun.firstRunDismissed = false;
    firstRun.transcript.clear();
    states.push_back({QStringLiteral("first-run"), firstRun});
    states.push_back({QStringLiteral("idle-with-slip"), signedIn()});
    DictationCardState translate = signedIn();
    translate.mode = QStringLiteral("translate");
    translate.inputLanguage = QStringLiteral("he");
    // The output language is given as a Hebrew word, so it adds no Latin text to the card.
    translate.outputLanguage = QStringLiteral("רוסית");
    translate.firstWarning = english("status.translation_unavailable");
    translate.notice = english("status.typing_failed");
    states.push_back({QStringLiteral("translate-with-notes"), translate});
    DictationCardState empty = signedIn();
    empty.transcript.clear();
    states.push_back({QStringLiteral("idle-empty"), empty});
    DictationCardState recording = signedIn();
    recording.recording = true;
    recording.inputLanguage = QStringLiteral("ru");
    recording.liveSettled = QStringLiteral("נדבר מחר");
    recording.livePartial = QStringLiteral("בבוקר");
    states.push_back({QStringLiteral("recording"), recording});
    // Processing copies the recording state, live text included, and only flips the two flags.
    DictationCardState processing = recording;
    processing.recording = false;
    processing.processing = true;
    states.push_back({QStringLiteral("processing"), processing});
    DictationCardState offline = signedIn();
    offline.offline = true;
    states.push_back({QStringLiteral("offline"), offline});
    DictationCardState historyOff = signedIn();
    historyOff.storeHistory = false;
    historyOff.hotkeyRegistrationFailed = true;
    states.push_back({QStringLiteral("history-off"), historyOff});

    states.push_back({QStringLiteral("error-microphone"),
                      withError(ErrorVariant::Microphone, english("error.reason.microphone_denied"))});
    states.push_back(
        {QStringLiteral("error-transcription"),
         withError(ErrorVariant::Transcription,
                   i18n::fillTemplate(english("error.reason.transcription_failed_detail"), QStringLiteral("{detail}"),
                                      english("error.reason.connection_closed")))});
    states.push_back({QStringLiteral("error-transcription-retry"),
                      withError(ErrorVariant::Transcription, english("error.reason.dictation_failed"), true)});
    states.push_back(
        {QStringLiteral("error-too-short"), withError(ErrorVariant::Transcription, english("error.reason.too_short"))});
    states.push_back({QStringLiteral("error-clipboard"),
                      withError(ErrorVariant::Clipboard, english("error.reason.clipboard_linux"))});
    states.push_back(
        {QStringLiteral("error-blocked"), withError(ErrorVariant::Blocked, english("error.gate.sign_in"))});
    states.push_back({QStringLiteral("error-backend-not-ready"),
                      withError(ErrorVariant::BackendNotReady,
                                i18n::fillTemplate(english("error.reason.readiness_failed_detail"),
                                                   QStringLiteral("{detail}"), english("error.http.503")))});
    // An offline error with an empty reason, so the card must supply all of its own wording.
    states.push_back({QStringLiteral("error-offline"), withError(ErrorVariant::Offline, QString())});
    return states;
}

struct HostedCard {
    HostedCard(const DictationCardState &state, const char *locale)
    {
        // The card is a child of the host, so the host deletes it. The clock and translator are
        // set before the state so the first render uses them. Posted layout requests are sent so
        // sizes settle before texts are read or the host is grabbed.
        host.setFixedSize(380, 560);
        card = new DictationCard(&host);
        card->setClock([] { return kNow; });
        card->setTranslator(i18n::Translator(QString::fromLatin1(locale)));
        card->setState(state);
        card->setGeometry(host.rect());
        host.show();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QWidget host;
    DictationCard *card;
};

}  // namespace

TEST(CardLanguage, NoStateShowsEnglishInHebrewOrRussian)
{
    for (const char *locale : {"he", "ru"}) {
        for (const auto &[name, state] : states()) {
            SCOPED_TRACE((name + u' ' + QLatin1StringView(locale)).toStdString());
            HostedCard hosted(state, locale);
            const QList<ShownText> shown = orvik::test::shownTexts(hosted.card);
            // More than three texts, so a card that renders almost nothing cannot pass the check
            // by having no words to test.
            EXPECT_GT(shown.size(), 3);
            for (const ShownText &text : shown) {
                // The Earlier list marks each dictation with its language's code.
                EXPECT_EQ(orvik::test::foreignWords(text.text, {QStringLiteral("HE"), QStringLiteral("RU")}),
                          QStringList())
                    << text.where.toStdString() << ": " << text.text.toStdString();
            }
        }
    }
}

TEST(CardLanguage, HebrewLinesReadRightToLeftEvenWhenTheyStartWithAHotkey)
{
    for (const auto &[name, state] : states()) {
        SCOPED_TRACE(name.toStdString());
        HostedCard hosted(state, "he");
        // The user's words take their own direction; the Russian History item is one.
        for (const ShownText &text : orvik::test::shownTexts(hosted.card)) {
            // A line counts as Hebrew when any of its characters is Hebrew, including lines that
            // begin with a Latin hotkey.
            const bool hebrew =
                std::ranges::any_of(text.text, [](QChar c) { return c.script() == QChar::Script_Hebrew; });
            // Accessible names are read out, not drawn.
            if (hebrew && !text.where.endsWith(QLatin1StringView("accessible name"))) {
                EXPECT_TRUE(text.rightToLeft) << text.where.toStdString() << ": " << text.text.toStdString();
            }
        }
    }
    // The hotkey failure starts with words, ends with the full stop, and
    // carries the hotkey as an isolate.
    DictationCardState historyOff = signedIn();
    historyOff.hotkeyRegistrationFailed = true;
    HostedCard hosted(historyOff, "he");
    const QList<ShownText> shown = orvik::test::shownTexts(hosted.card);
    EXPECT_TRUE(std::ranges::any_of(shown, [](const ShownText &text) {
        // The exact text puts the hotkey among the Hebrew words, with a space before the full
        // stop, and requires right-to-left direction.
        return text.text == QStringLiteral("לא ניתן היה לרשום את מקש הקיצור Ctrl+Alt+Space .") && text.rightToLeft;
    }));
}

TEST(CardLanguage, ErrorCardsInHebrewForReview)
{
    // The output folder comes from a build-time macro; mkpath creates it if it is missing.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const auto &[name, state] : states()) {
        HostedCard hosted(state, "he");
        // One picture per state, named card-language-<state>-he.png.
        EXPECT_TRUE(hosted.host.grab().save(dir.filePath(QStringLiteral("card-language-%1-he.png").arg(name))));
    }
}
