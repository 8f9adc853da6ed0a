// The main card's states at the window's sizes: pictures in English and
// Hebrew saved under the build tree for review, and a check that no label or
// button in any of them is squeezed below what its text needs.

#include "ui/core/card/dictation_card.h"
#include "ui/core/card/hint_row.h"
#include "ui/core/overlays/indicator_drawing.h"
#include "ui/core/overlays/preview_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "tests/ui/core/card/card_states.h"
#include "ui/core/account/account_usage.h"

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);

// The usage text only needs to be non-empty here. HostedCard swaps any non-empty value for a real
// one and leaves an empty one as it is, so states not built from base() show no usage line.
DictationCardState base()
{
    DictationCardState state = orvik::test::signedInCardState();
    state.hotkey = QStringLiteral("Alt+Space");
    state.usageLabel = QStringLiteral("usage");  // worded in the card's language by HostedCard
    return state;
}

// The name labels the trace of each layout failure and becomes part of the screenshot file name.
// The screenshot test also picks the states it shoots at the other sizes by this name.
struct NamedState {
    QString name;
    DictationCardState state;
};

// Every page of the card, with the longest texts each can carry.
std::vector<NamedState> cardStates()
{
    std::vector<NamedState> states;

    // Built from a default state rather than from base(), so it carries none of the signed-in
    // settings the other pages start from.
    DictationCardState signedOut;
    signedOut.signIn.deviceName = QStringLiteral("Orvik desktop");
    states.push_back({QStringLiteral("signed-out"), signedOut});

    DictationCardState confirm;
    confirm.signIn.pendingEmail = QStringLiteral("ana.maria.rodrigues@example.com");
    confirm.signIn.authMessage = QStringLiteral("Still waiting for the confirmation.");
    states.push_back({QStringLiteral("confirm-email"), confirm});

    DictationCardState firstRun = base();
    firstRun.firstRunDismissed = false;
    states.push_back({QStringLiteral("first-run"), firstRun});

    DictationCardState slip = base();
    slip.transcript = QStringLiteral("Let's move the review to Thursday, and send the notes to the whole team.");
    // 420 seconds before kNow, so the slip's time reads as seven minutes ago. The two History
    // items sit three hours and two days back, and one of them is right-to-left text among
    // left-to-right ones.
    slip.transcriptTime = kNow.addSecs(-420).toString(Qt::ISODate);
    slip.privacyReceipt = QJsonObject{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 640}};
    slip.historyItems = {{QStringLiteral("1"), QStringLiteral("שלום, נדבר מחר בבוקר."), QStringLiteral("he"),
                          QStringLiteral("clean"), kNow.addSecs(-3 * 3600).toString(Qt::ISODate)},
                         {QStringLiteral("2"),
                          QStringLiteral("Buy milk and bread, then pick up the parcel from the post office on the way"),
                          QStringLiteral("auto"), QStringLiteral("transcribe_only"),
                          kNow.addSecs(-2 * 86400).toString(Qt::ISODate)}};
    states.push_back({QStringLiteral("idle-with-slip"), slip});

    // Copied from the slip state, so the warning and the notice are laid out beside the same
    // transcript and History items rather than on an empty card.
    DictationCardState translate = slip;
    translate.mode = QStringLiteral("translate");
    translate.inputLanguage = QStringLiteral("ru");
    translate.outputLanguage = QStringLiteral("English");
    translate.firstWarning = QStringLiteral("Part of the audio was too quiet to transcribe.");
    translate.notice = QStringLiteral("Copied. Paste it where you need it.");
    states.push_back({QStringLiteral("translate-with-notes"), translate});

    DictationCardState empty = base();
    states.push_back({QStringLiteral("idle-empty"), empty});

    DictationCardState recording = base();
    recording.recording = true;
    recording.liveSettled = QStringLiteral("Let's move the review");
    recording.livePartial = QStringLiteral("to Thursday");
    states.push_back({QStringLiteral("recording"), recording});

    // Copied from the recording state, so the live text is still set while recording is cleared
    // and processing is set.
    DictationCardState processing = recording;
    processing.recording = false;
    processing.processing = true;
    states.push_back({QStringLiteral("processing"), processing});

    DictationCardState error = base();
    error.error = DictationError{ErrorVariant::Microphone,
                                 QStringLiteral("Microphone permission was denied. Enable microphone access and try "
                                                "again."),
                                 false};
    states.push_back({QStringLiteral("error-microphone"), error});

    // Unlike the microphone error above, this one passes true as its last field, so both settings
    // of that field are laid out.
    DictationCardState retry = base();
    retry.error = DictationError{ErrorVariant::Transcription,
                                 QStringLiteral("The transcription service did not answer in time."), true};
    states.push_back({QStringLiteral("error-transcription"), retry});

    DictationCardState offline = base();
    offline.offline = true;
    states.push_back({QStringLiteral("offline"), offline});

    DictationCardState historyOff = base();
    historyOff.storeHistory = false;
    historyOff.transcript = QStringLiteral("Привет, увидимся завтра.");
    historyOff.hotkeyRegistrationFailed = true;
    states.push_back({QStringLiteral("history-off"), historyOff});

    return states;
}

// The card as the main window holds it: squeezed into a fixed size, not
// grown to what it would like.
struct HostedCard {
    // The host's fixed size stands in for the window. The card is a child of the host, so the host
    // deletes it, and its geometry is set to the host's whole rect. Any state that arrives with a
    // usage text gets the one usageCardLabel composes with this locale's translator, so its
    // wording and length match the language under test.
    HostedCard(const DictationCardState &state, const char *locale, QSize size)
    {
        host.setFixedSize(size);
        card = new DictationCard(&host);
        card->setClock([] { return kNow; });
        const i18n::Translator texts(QString::fromLatin1(locale));
        card->setTranslator(texts);
        DictationCardState shown = state;
        if (!shown.usageLabel.isEmpty())
            shown.usageLabel = usageCardLabel(AccountUsage{QStringLiteral("pro"), 1800, 0, 720}, false, texts);
        card->setState(shown);
        card->setGeometry(host.rect());
        host.show();
        // Let the scroll area settle its scroll bar and the width it leaves.
        QCoreApplication::processEvents();
        // Flushes layout requests still queued after the first pass, so the geometries the tests
        // read are the settled ones and not those from before the scroll bar was placed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QWidget host;
    DictationCard *card;
};

// What is wrong with how the widget is laid out, or the empty text. A label
// or button needs its size hint's width (a word-wrapped label its minimum
// width and then the height its text takes at the width it got), and must
// lie inside every parent up to the scrolled content, which itself must fit
// the width of the view. A label that gives up its width on purpose
// (Ignored) draws its own ellipsis and is left out.
QString squeezed(QWidget *widget, const QWidget *content, const QWidget *view)
{
    // Builds the failure message: the widget's class, up to 60 characters of its text, its current
    // size and the reason. Widgets that are neither labels nor buttons get an empty text.
    const auto describe = [widget](const QString &what) {
        const QString text = qobject_cast<QLabel *>(widget)            ? qobject_cast<QLabel *>(widget)->text()
                             : qobject_cast<QAbstractButton *>(widget) ? qobject_cast<QAbstractButton *>(widget)->text()
                                                                       : QString();
        return QStringLiteral("%1 \"%2\" (%3x%4): %5")
            .arg(QString::fromLatin1(widget->metaObject()->className()), text.left(60))
            .arg(widget->width())
            .arg(widget->height())
            .arg(what);
    };
    const auto *label = qobject_cast<QLabel *>(widget);
    // Returns before every other check, including the parent containment below.
    if (label && label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        return {};
    if (label && label->wordWrap()) {
        if (widget->width() < label->minimumSizeHint().width())
            return describe(
                QStringLiteral("narrower than its longest word (%1)").arg(label->minimumSizeHint().width()));
        // For example, a label whose text needs three lines at the width it got fails if it was
        // given the height of only two.
        if (widget->height() < label->heightForWidth(widget->width()))
            return describe(
                QStringLiteral("shorter than its wrapped text (%1)").arg(label->heightForWidth(widget->width())));
    } else {
        // Non-wrapping labels and buttons must meet their size hint in both directions. A button
        // hinting 96x28 that got 90 pixels of width fails.
        const QSize hint = widget->sizeHint();
        if (widget->width() < hint.width() || widget->height() < hint.height())
            return describe(QStringLiteral("smaller than its size hint (%1x%2)").arg(hint.width()).arg(hint.height()));
    }
    // Climbs from the widget through its parents, comparing each one's geometry with its parent's
    // rect in the parent's coordinates. It stops on reaching content, so the scrolled content
    // itself is never held to the height of the viewport it scrolls in.
    for (QWidget *child = widget; child != content && child->parentWidget(); child = child->parentWidget()) {
        if (!child->parentWidget()->rect().contains(child->geometry()))
            return describe(QStringLiteral("sticks out of its parent %1").arg(child->parentWidget()->objectName()));
    }
    // For widgets outside the scroll area the caller passes the card as both content and view, so
    // this check can only fail for scrolled widgets.
    if (content && content->width() > view->width())
        return describe(QStringLiteral("content wider than the view"));
    return {};
}

// The window's default and smallest sizes, and the width the card was
// first drawn for.
const std::vector<QSize> kWindowSizes{{380, 560}, {340, 480}, {560, 680}};

}  // namespace

TEST(CardLayout, NoLabelOrButtonIsSqueezedAtTheWindowSizes)
{
    for (const QSize size : kWindowSizes) {
        for (const char *locale : {"en", "he"}) {
            // Three sizes, two locales and twelve states give 72 hosted cards. Each card is
            // rebuilt from scratch, so no state carries over into the next.
            for (const auto &[name, state] : cardStates()) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4")
                                 .arg(name, QString::fromLatin1(locale))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                HostedCard hosted(state, locale, size);
                DictationCard *card = hosted.card;
                const auto *scroll = card->findChild<QScrollArea *>();
                // An assertion stops the whole test, not just this case. Every later size, locale
                // and state then goes unchecked.
                ASSERT_NE(scroll, nullptr);
                int checked = 0;
                // Searches the card's whole tree, not only its direct children. Widgets hidden
                // relative to the card are skipped, because their geometry says nothing about what
                // the user sees.
                for (QWidget *widget : card->findChildren<QWidget *>()) {
                    if (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget))
                        continue;
                    if (!widget->isVisibleTo(card))
                        continue;
                    // Scrolled widgets are bounded by the scroll area's content widget and its
                    // viewport. Everything else is bounded by the card, so the parent walk goes up
                    // to the card.
                    const bool scrolled = scroll->widget()->isAncestorOf(widget);
                    const QString fault =
                        squeezed(widget, scrolled ? scroll->widget() : card, scrolled ? scroll->viewport() : card);
                    EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
                    ++checked;
                }
                // Guards against the filters above skipping every widget, which would let the test
                // pass without checking anything.
                EXPECT_GT(checked, 0);
            }
        }
    }
}

TEST(CardLayout, TheStartButtonSitsBesideTheHintWhileBothFitAndUnderItOtherwise)
{
    // The first-run page is the one that shows the hint row with its start button. Each case hosts
    // it at 560 pixels of height and one of the widths under test.
    DictationCardState firstRun = base();
    firstRun.firstRunDismissed = false;
    struct Case {
        const char *locale;
        int width;
        bool beside;
    };
    for (const Case &c : {Case{"en", 560, true}, Case{"he", 560, true}, Case{"en", 380, false}, Case{"he", 380, false},
                          Case{"he", 340, false}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.width));
        HostedCard hosted(firstRun, c.locale, QSize(c.width, 560));
        HintRow *hint = hosted.card->hintRow();
        ASSERT_NE(hint, nullptr);
        // The hint's text is found by object name. Only the relative geometry of it and the start
        // button is compared, in the hint row's coordinates.
        const QLabel *press = hint->findChild<QLabel *>(QStringLiteral("subdued"));
        const QRect text = press->geometry();
        const QRect start = hint->startButton()->geometry();
        const bool rightToLeft = QString::fromLatin1(c.locale) == QStringLiteral("he");
        if (c.beside) {
            // On one line, the button at the line's trailing end.
            EXPECT_LT(start.top(), text.bottom());
            EXPECT_GT(start.bottom(), text.top());
            if (rightToLeft)
                EXPECT_EQ(start.left(), 0);
            else
                EXPECT_EQ(start.right(), hint->width() - 1);
        } else {
            // Under the hint, from the same leading edge.
            EXPECT_GT(start.top(), text.bottom());
            // In Hebrew the leading edge is the right one, so the right edges are compared instead
            // of the left ones.
            if (rightToLeft)
                EXPECT_EQ(start.right(), text.right());
            else
                EXPECT_EQ(start.left(), text.left());
        }
    }
}

TEST(CardScreenshots, MainStatesInEnglishAndHebrew)
{
    // Creates the output directory if it is missing. The files are overwritten on every run.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Every state at the window's default size, and a few at its smallest
    // and at the width the card was first drawn for.
    const QStringList few{QStringLiteral("first-run"), QStringLiteral("idle-with-slip"), QStringLiteral("recording"),
                          QStringLiteral("history-off")};
    for (const QSize size : {QSize(380, 560), QSize(340, 480), QSize(560, 680)}) {
        // Only the 380x560 default size shoots all twelve states. The two other sizes shoot the
        // four states listed above, giving 24 + 16 = 40 window pictures per run.
        const bool everyState = size == QSize(380, 560);
        for (const char *locale : {"en", "he"}) {
            for (const auto &[name, state] : cardStates()) {
                if (!everyState && !few.contains(name))
                    continue;
                HostedCard hosted(state, locale, size);
                // For example, card-recording-he-340x480.png.
                const QString path = dir.filePath(QStringLiteral("card-%1-%2-%3x%4.png")
                                                      .arg(name, QString::fromLatin1(locale))
                                                      .arg(size.width())
                                                      .arg(size.height()));
                const QPixmap shot = hosted.host.grab();
                ASSERT_FALSE(shot.isNull());
                EXPECT_TRUE(shot.save(path)) << path.toStdString();
                // The whole scrolled content too, where the window shows only its top.
                const auto *scroll = hosted.card->findChild<QScrollArea *>();
                // A non-zero maximum means the content is taller than the viewport, so the window
                // picture is cut off. Only then is the content widget grabbed whole, into a file
                // such as card-first-run-en-380x560-content.png.
                if (scroll->verticalScrollBar()->maximum() > 0) {
                    QString full = path;
                    full.replace(QStringLiteral(".png"), QStringLiteral("-content.png"));
                    EXPECT_TRUE(scroll->widget()->grab().save(full)) << full.toStdString();
                }
            }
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
        // Each preview is built from a percent-encoded query string. The last entry carries no
        // previewText. All of these use the constructor without a translator, unlike the loop
        // below.
        PreviewView view(nullptr, QString::fromLatin1(query));
        view.resize(480, 260);
        view.show();
        EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(name)))));
    }
    // The preview in the interface's language: a Hebrew window around a Hebrew and an English dictation.
    for (const auto &[name, query] :
         {std::pair{"preview-he-interface",
                    "view=preview&previewText=%D7%A9%D7%9C%D7%95%D7%9D%2C%20%D7%A0%D7%93%D7%91%D7%A8"
                    "%20%D7%9E%D7%97%D7%A8."},
          std::pair{"preview-he-interface-english", "view=preview&previewText=Let%27s%20move%20the%20review."},
          std::pair{"preview-he-interface-waiting", "view=preview"}}) {
        // The same kind of queries, but with a Hebrew translator passed in, so the window around
        // the preview is in Hebrew whatever the language of the dictated text.
        PreviewView view(nullptr, QString::fromLatin1(query), i18n::Translator(QStringLiteral("he")));
        view.resize(480, 260);
        view.show();
        EXPECT_TRUE(view.grab().save(dir.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(name)))));
    }
    for (IndicatorPhase phase : {IndicatorPhase::Recording, IndicatorPhase::Processing, IndicatorPhase::Done}) {
        // The image is twice the indicator stage in each direction, and the painter is scaled by
        // 2. The indicator is drawn in stage coordinates but saved at double resolution, over an
        // opaque dark background.
        QImage stage(kIndicatorStageWidth * 2, kIndicatorStageHeight * 2, QImage::Format_ARGB32_Premultiplied);
        stage.fill(QColor(0x1B, 0x24, 0x30));
        QPainter painter(&stage);
        painter.scale(2, 2);
        // Done is drawn with 0.25 as the third argument and the other phases with 0.5.
        paintIndicator(painter, phase, phase == IndicatorPhase::Done ? 0.25 : 0.5, false);
        // Ends painting before the image is saved. Otherwise the painter would stay active on it
        // until the end of the iteration.
        painter.end();
        EXPECT_TRUE(stage.save(dir.filePath(QStringLiteral("indicator-%1.png").arg(indicatorPhaseName(phase)))));
    }
}
