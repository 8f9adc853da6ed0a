// Pictures of the main card's states in English and Hebrew, saved under the
// build tree for review. They check only that each picture was taken.

#include "ui/core/dictation_card.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

DictationCardState base()
{
    DictationCardState state;
    state.signedIn = true;
    state.firstRunDismissed = true;
    state.storeHistory = true;
    state.mode = QStringLiteral("clean");
    state.inputLanguage = QStringLiteral("auto");
    state.hotkey = QStringLiteral("Alt+Space");
    state.usageLabel = QStringLiteral("12 of 30 min today");
    return state;
}

}  // namespace

TEST(CardScreenshots, MainStatesInEnglishAndHebrew)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    std::vector<std::pair<QString, DictationCardState>> states;

    DictationCardState signedOut;
    signedOut.signIn.deviceName = QStringLiteral("Orvik desktop");
    states.emplace_back(QStringLiteral("signed-out"), signedOut);

    DictationCardState firstRun = base();
    firstRun.firstRunDismissed = false;
    states.emplace_back(QStringLiteral("first-run"), firstRun);

    DictationCardState slip = base();
    slip.transcript = QStringLiteral("Let's move the review to Thursday, and send the notes to the whole team.");
    slip.transcriptTime = now.addSecs(-420).toString(Qt::ISODate);
    slip.privacyReceipt = QJsonObject{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 640}};
    slip.historyItems = {{QStringLiteral("1"), QStringLiteral("שלום, נדבר מחר בבוקר."), QStringLiteral("he"),
                          QStringLiteral("clean"), now.addSecs(-3 * 3600).toString(Qt::ISODate)},
                         {QStringLiteral("2"), QStringLiteral("Buy milk and bread"), QStringLiteral("auto"),
                          QStringLiteral("transcribe_only"), now.addSecs(-2 * 86400).toString(Qt::ISODate)}};
    states.emplace_back(QStringLiteral("idle-with-slip"), slip);

    DictationCardState recording = base();
    recording.recording = true;
    recording.liveSettled = QStringLiteral("Let's move the review");
    recording.livePartial = QStringLiteral("to Thursday");
    states.emplace_back(QStringLiteral("recording"), recording);

    DictationCardState error = base();
    error.error = DictationError{ErrorVariant::Microphone,
                                 QStringLiteral("Microphone permission was denied. Enable microphone access and try "
                                                "again."),
                                 false};
    states.emplace_back(QStringLiteral("error-microphone"), error);

    DictationCardState offline = base();
    offline.offline = true;
    states.emplace_back(QStringLiteral("offline"), offline);

    DictationCardState historyOff = base();
    historyOff.storeHistory = false;
    historyOff.transcript = QStringLiteral("Привет, увидимся завтра.");
    historyOff.hotkeyRegistrationFailed = true;
    states.emplace_back(QStringLiteral("history-off"), historyOff);

    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const char *locale : {"en", "he"}) {
        for (const auto &[name, state] : states) {
            DictationCard card;
            card.setClock([now] { return now; });
            card.setTranslator(i18n::Translator(QString::fromLatin1(locale)));
            card.setState(state);
            card.resize(560, 680);
            card.show();
            const QString path = dir.filePath(QStringLiteral("card-%1-%2.png").arg(name, QString::fromLatin1(locale)));
            const QPixmap shot = card.grab();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
        }
    }
}
