// Pictures of the main card's states in English and Hebrew, saved under the
// build tree for review. They check only that each picture was taken.

#include "ui/core/dictation_card.h"
#include "ui/core/indicator_drawing.h"
#include "ui/core/preview_view.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

// Every state except signed-out starts from this signed-in, past-first-run, history-on baseline
// and changes only the fields that define it. Pictures of different states therefore differ only
// in those fields.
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
    // One fixed instant is given to every card as its clock, so relative times render the same on
    // every run. The slip is seven minutes old and the history entries three hours and two days
    // old.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    std::vector<std::pair<QString, DictationCardState>> states;

    // Built from a default state rather than base(), so signedIn is never set to true; only the
    // device name for the sign-in form is filled.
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
    // One Hebrew and one Latin history row with different modes, so both text directions appear
    // inside either locale's layout.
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
    // Combines history off, a Cyrillic transcript and a failed hotkey registration in one picture.
    historyOff.transcript = QStringLiteral("Привет, увидимся завтра.");
    historyOff.hotkeyRegistrationFailed = true;
    states.emplace_back(QStringLiteral("history-off"), historyOff);

    // The directory comes from a build-time macro; mkpath(".") creates it if needed, and failure
    // stops the test before any picture.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Two locales times seven states give fourteen files named card-<state>-<locale>.png.
    for (const char *locale : {"en", "he"}) {
        for (const auto &[name, state] : states) {
            // A fresh card per picture, so no state or translator carries over from the previous
            // one.
            DictationCard card;
            card.setClock([now] { return now; });
            card.setTranslator(i18n::Translator(QString::fromLatin1(locale)));
            card.setState(state);
            card.resize(560, 680);
            card.show();
            const QString path = dir.filePath(QStringLiteral("card-%1-%2.png").arg(name, QString::fromLatin1(locale)));
            // A null grab fails at once; a failed save is reported with its path and the loop goes
            // on.
            const QPixmap shot = card.grab();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
        }
    }
}

TEST(CardScreenshots, PreviewAndIndicator)
{
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    for (const auto &[name, query] :
         {std::pair{"preview-en", "view=preview&previewText=Let%27s%20move%20the%20review%20to%20Thursday."},
          std::pair{"preview-he", "view=preview&previewText=%D7%A9%D7%9C%D7%95%D7%9D%2C%20%D7%A0%D7%93%D7%91%D7%A8%20"
                                  "%D7%9E%D7%97%D7%A8."},
          std::pair{"preview-waiting", "view=preview"}}) {
        // The view reads its content from a query string: English text, percent-encoded Hebrew
        // text, or no text for the waiting picture.
        PreviewView view(nullptr, QString::fromLatin1(query));
        view.resize(480, 260);
        view.show();
        EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(name)))));
    }
    for (IndicatorPhase phase : {IndicatorPhase::Recording, IndicatorPhase::Processing, IndicatorPhase::Done}) {
        // The image is twice the indicator stage in each dimension and the painter is scaled by 2,
        // giving a double-density picture of the same layout on a fixed dark backdrop.
        QImage stage(kIndicatorStageWidth * 2, kIndicatorStageHeight * 2, QImage::Format_ARGB32_Premultiplied);
        stage.fill(QColor(0x1B, 0x24, 0x30));
        QPainter painter(&stage);
        painter.scale(2, 2);
        paintIndicator(painter, phase, phase == IndicatorPhase::Done ? 0.25 : 0.5, false);
        // The painter is ended before saving so the image is no longer being painted on when it is
        // written.
        painter.end();
        EXPECT_TRUE(stage.save(dir.filePath(QStringLiteral("indicator-%1.png").arg(indicatorPhaseName(phase)))));
    }
}
