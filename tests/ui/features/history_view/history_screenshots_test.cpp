// History inside the main window, in English and Hebrew: empty, loaded,
// searching and asking to clear. Saved for people to look at, and checked
// to fit the window's width.

#include "backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/window/main_window.h"
#include "ui/features/history/history_view.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::test::spin_until;

namespace {

// One sample dictation; `ago` is how far before the backend's present it is stored.
struct Dictation {
    const char *text;
    const char *language;
    const char *mode;
    std::chrono::seconds ago;
};

// Oldest first: the service lists the newest added first.
const Dictation kDictations[] = {
    {"Send the Q3 numbers to Priya before the Thursday review, and copy the finance channel.", "en", "transcribe_only",
     9 * 86400s},
    {"Rappeler le plombier demain matin pour la fuite sous l'évier.", "fr", "clean", 3 * 86400s},
    {"תזכורת: לקנות פרחים לאמא ביום שישי בבוקר", "he", "clean", 86400s},
    {"Позвонить в банк насчёт новой карты.", "ru", "translate", 3 * 3600s},
    {"Draft reply: thanks for the quick turnaround, this looks good to me.", "auto", "clean", 300s},
};

// The window with an open menu drawn over it where it shows on screen.
QPixmap shoot(QWidget &window)
{
    // The window is grabbed first. Each visible menu is then grabbed on its own and painted over
    // the shot at its screen position.
    QPixmap shot = window.grab();
    for (QWidget *menu : window.findChildren<QWidget *>(QStringLiteral("historyMenu"))) {
        if (!menu->isVisible())
            continue;
        QPainter painter(&shot);
        // Mapping through global coordinates puts the menu where it appears on screen relative to
        // the window's corner.
        painter.drawPixmap(window.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    }
    return shot;
}

TEST(HistoryScreenshots, EmptyLoadedSearchingAndConfirmingInBothDirections)
{
    // ORVIK_SCREENSHOT_DIR is a compile-time define. mkpath(".") creates that directory if it does
    // not exist yet.
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Each locale gets a fresh backend, bridge, storage and window, so nothing from the English
    // run carries into the Hebrew one.
    for (const char *locale : {"en", "he"}) {
        orvik::backend::testing::LocalBackend backend;
        // Set before the window is built, so the window's controller is created against this
        // loop's backend.
        qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));
        orvik::test::FakeBridge bridge;
        // The fake bridge answers the secure session load with a fresh token, so the window
        // restores a signed-in account.
        bridge.answer("orvik_secure_session_load", QString::fromStdString(backend.sign_in("ana@example.com")));
        const std::string user = backend.context().accounts.find_user("ana@example.com")->id;
        MemoryStorage local, session;
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = QString::fromLatin1(locale);
        settings.storeHistory = true;
        saveSettings(local, settings);

        MainWindowView window(&bridge, local, session);
        window.resize(380, 560);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        MainController &controller = window.controller();
        // Both conditions must hold before History is opened: the splash is gone and the account
        // is signed in.
        ASSERT_TRUE(spin_until([&] { return !window.splashVisible() && controller.account().signedIn(); }));
        // Opening History starts a load. Waiting until it is no longer busy means the view already
        // shows the result.
        const auto open = [&] {
            window.openHistory();
            ASSERT_TRUE(spin_until([&] { return !controller.history().busy(); }));
        };
        const auto save = [&](const QString &state) {
            // Let the layout settle: rows shown or hidden move the others in
            // a second pass.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Runs the events posted by the first layout pass, so that the second pass can move
            // the rows they shifted.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QString name = QStringLiteral("history-%1-%2.png").arg(state, QString::fromLatin1(locale));
            EXPECT_TRUE(shoot(window).save(dir.filePath(name))) << name.toStdString();
            HistoryView &view = window.historyView();
            // The saved shot fails the check if the view's minimum width is larger than the width
            // it was given.
            EXPECT_LE(view.minimumSizeHint().width(), view.width())
                << name.toStdString() << " is wider than the window";
        };

        open();
        ASSERT_EQ(window.historyView().state(), HistoryViewState::Empty);
        save(QStringLiteral("empty"));

        for (const Dictation &d : kDictations) {
            // The clock is moved back by `ago`, the dictation is added, and the clock is moved
            // forward again. Each created_at is therefore `ago` in the past, while the clock ends
            // where it started.
            backend.advance_clock(-d.ago);
            backend.context().history.add(user, "job", d.text, d.mode, "desktop", d.language);
            backend.advance_clock(d.ago);
        }
        // Opened again so that the dictations added above are fetched.
        open();
        ASSERT_EQ(window.historyView().state(), HistoryViewState::List);
        save(QStringLiteral("loaded"));

        auto *search = window.historyView().findChild<QLineEdit *>(QStringLiteral("historySearch"));
        ASSERT_NE(search, nullptr);
        // A word from the Hebrew sample in "he"; in English, "the", which several texts contain.
        search->setText(QString::fromLatin1(locale) == QLatin1StringView("he") ? QStringLiteral("לקנות")
                                                                               : QStringLiteral("the"));
        save(QStringLiteral("searching"));
        // Cleared so that the next shot shows the full list.
        search->clear();

        auto *actions = window.historyView().findChild<QPushButton *>(QStringLiteral("historyActions"));
        ASSERT_NE(actions, nullptr);
        // The actions button opens the menu. The first pressClear only asks for confirmation and
        // deletes nothing.
        actions->click();
        controller.history().pressClear();
        ASSERT_TRUE(controller.history().clearConfirming());
        save(QStringLiteral("confirming"));
        QWidget *menu = window.historyView().findChild<QWidget *>(QStringLiteral("historyMenu"));
        ASSERT_NE(menu, nullptr);
        // Escape inside the open menu cancels the confirmation, as the next line checks.
        QTest::keyClick(menu->focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(controller.history().clearConfirming());

        // The width check is repeated on a narrower window.
        window.resize(340, 480);
        save(QStringLiteral("loaded-340"));
        // Removed so the next locale sets its own backend's URL.
        qunsetenv("ORVIK_BACKEND_URL");
    }
}

}  // namespace
