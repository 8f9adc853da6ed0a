// The Compose dialog over the main window in its main steps, in English and
// Hebrew: saved for people to look at, and checked to keep every text inside
// the panel and to read right to left in Hebrew.

#include "compose_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/window/main_window.h"
#include "ui/features/compose/compose_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::test::ScriptedInput;
using orvik::test::transcript;

namespace {

// Posted layout requests are flushed, pending events run, then layout is flushed again, because
// running events can post new layout requests that the grab must see settled.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Every visible text and button of the panel lies within it, side to side.
void expectInsidePanel(const ComposeDialog &dialog, const std::string &shot)
{
    // The panel's rect is in its own coordinates, so each part's origin is mapped into the panel
    // before comparing; only left and right edges are checked.
    const QRect panel = dialog.panel()->rect();
    for (QWidget *part : dialog.panel()->findChildren<QWidget *>()) {
        // Only visible labels and buttons are checked; layout containers and hidden parts are
        // skipped.
        if (!part->isVisible() || (!qobject_cast<QLabel *>(part) && !qobject_cast<QPushButton *>(part)))
            continue;
        const QRect at(part->mapTo(dialog.panel(), QPoint(0, 0)), part->size());
        EXPECT_GE(at.left(), panel.left()) << shot << " " << part->objectName().toStdString();
        EXPECT_LE(at.right(), panel.right()) << shot << " " << part->objectName().toStdString();
        // A button narrower than its minimum size hint would cut its text, even when it lies
        // within the panel.
        if (const auto *button = qobject_cast<QPushButton *>(part))
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << shot << " cut: " << button->text().toStdString();
    }
}

TEST(ComposeScreenshots, TheMainStepsInEnglishAndHebrew)
{
    // The output folder comes from the ORVIK_SCREENSHOT_DIR build macro, and mkpath(".") creates
    // that folder itself if it is missing.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Each locale gets its own bridge, storage and window, so nothing from the English pass
    // carries into Hebrew.
    for (const char *locale : {"en", "he"}) {
        orvik::test::FakeBridge bridge;
        MemoryStorage local, session;
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = QString::fromLatin1(locale);
        // The language is saved before the window is built, so the window and its texts start in
        // that language.
        saveSettings(local, settings);
        MainWindowView view(&bridge, local, session);
        view.resize(380, 560);
        view.show();
        // The dialog is opened only after the splash has gone, so screenshots show the main window
        // underneath.
        ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));

        const bool hebrew = QLatin1StringView(locale) == QLatin1StringView("he");
        ScriptedInput input;
        ComposeRecorder recorder(input.opener(), input.transcriber(), input.options());
        ComposeOperations operations;
        // The dialog's recordings go to the scripted recorder; the target argument is ignored
        // because the scripted answers already fix what is heard.
        operations.record = [&](ComposeTarget) { return recorder.record(TranscriptionRequest{}); };
        operations.cancelRecording = [&] { recorder.cancel(); };
        const QString composed =
            hebrew ? QStringLiteral("דנה שלום,\n\nהחריגה בתקציב היא עשרה אחוזים, בעיקר בגלל נסיעות.\n\nאשמח לתשובה עד "
                                    "יום שישי.\n\nבברכה,\nענת")
                   : QStringLiteral("Dear Dana,\n\nThe quarterly budget is over by ten percent, mostly on travel.\n\n"
                                    "Please reply by Friday.\n\nBest regards,\nAna");
        // Composing ignores both arguments and returns an already finished task holding the fixed
        // letter.
        operations.compose = [&](QString, QString) -> QCoro::Task<ComposeRequestOutcome> {
            return [](QString text) -> QCoro::Task<ComposeRequestOutcome> { co_return text; }(composed);
        };
        // Parented to the view, so it is destroyed with it at the end of the loop body.
        auto *dialog = new ComposeDialog(operations, view.controller().texts(), &view);

        const auto save = [&](const char *step) {
            settle();
            const std::string name = std::string("compose-") + step + "-" + locale;
            EXPECT_TRUE(view.grab().save(dir.filePath(QString::fromStdString(name) + QStringLiteral(".png"))));
            expectInsidePanel(*dialog, name);
            EXPECT_EQ(dialog->layoutDirection(), hebrew ? Qt::RightToLeft : Qt::LeftToRight);
            // The close button sits at the end of the title's line.
            const auto *title = dialog->findChild<QLabel *>(QStringLiteral("composeTitle"));
            const auto *close = dialog->findChild<QPushButton *>(QStringLiteral("composeClose"));
            // In right-to-left Hebrew the close button must sit left of the title; in English,
            // right of it.
            EXPECT_EQ(close->x() < title->x(), hebrew) << name;
        };
        // 800 ms of speech then 1600 ms of silence passes the 1.5 s pause rule, so each call ends
        // the recording and delivers the queued transcript.
        const auto say = [&](const QString &text) {
            input.answer(transcript(text));
            input.speak(800);
            input.pause(1600);
        };

        // Opening starts listening for the goal straight away, so the first shot shows the goal
        // step.
        dialog->open();
        save("goal");
        say(hebrew ? QStringLiteral("מייל רשמי לדנה על החריגה בתקציב הרבעוני")
                   : QStringLiteral("A formal e-mail to Dana about the quarterly budget overrun"));
        const QStringList pieces =
            hebrew ? QStringList{QStringLiteral("החריגה היא עשרה אחוזים"), QStringLiteral("רוב החריגה בנסיעות"),
                                 QStringLiteral("תשובה עד יום שישי")}
                   : QStringList{QStringLiteral("the overrun is ten percent"),
                                 QStringLiteral("most of it went on travel"), QStringLiteral("reply by Friday")};
        // After the goal, each dictateContent starts a new piece; the shot after the second one
        // captures the listening state.
        dialog->flow().dictateContent();
        say(pieces.at(0));
        dialog->flow().dictateContent();
        save("listening");
        say(pieces.at(1));
        dialog->flow().dictateContent();
        say(pieces.at(2));
        save("content");
        dialog->flow().compose();
        // The compose result arrives through the event loop, so the preview step is waited for
        // before it is saved.
        ASSERT_TRUE(orvik::test::spin_until([&] { return dialog->flow().state().step == ComposeStep::Preview; }));
        save("preview");
        dialog->flow().close();
        // A failed piece: the error under what was dictated.
        dialog->open();
        say(hebrew ? QStringLiteral("עדכון לצוות") : QStringLiteral("An update for the team"));
        dialog->flow().dictateContent();
        say(pieces.at(0));
        dialog->flow().dictateContent();
        // The third recording answers with a transcription error after one piece was dictated,
        // which leaves the dialog in its error step.
        input.answer(std::unexpected(QStringLiteral("Audio file is too large. Try a shorter recording.")));
        input.speak(800);
        input.pause(1600);
        ASSERT_EQ(dialog->flow().state().step, ComposeStep::Error);
        save("error");
        dialog->flow().close();
    }
}

}  // namespace
