#pragma once
// A real main controller on the scripted native layer, signed in to a real
// local service over loopback that keeps the dictations the test adds, with
// the History view over it. A host in front of the controller lets the test
// say whether a recording runs.

#include "backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/ui/features/settings_screens/recording_host.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/history/history_view.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace orvik::test {

struct HistoryFixture : ::testing::Test {
    static constexpr auto kEmail = "ana@example.com";

    backend::testing::LocalBackend backend;
    FakeBridge bridge;
    ui::MemoryStorage local, session;
    std::string token = backend.sign_in(kEmail);
    std::string user = backend.context().accounts.find_user(kEmail)->id;
    // Noon today stands in for the clock: a dictation "an hour ago" is today
    // and one "a day ago" yesterday, whenever the test runs.
    QDateTime now = QDateTime(QDate::currentDate(), QTime(12, 0));
    std::unique_ptr<ui::MainController> controller;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<ui::HistoryView> view;

    HistoryFixture() { qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url())); }
    ~HistoryFixture() override
    {
        view.reset();
        host.reset();
        controller.reset();
        qunsetenv("ORVIK_BACKEND_URL");
    }

    // A dictation the service keeps, made `ago` before `now`. The service
    // lists them newest added first: add the oldest first.
    void add(const QString &text, const QString &language = QStringLiteral("en"),
             std::chrono::seconds ago = std::chrono::seconds(0), const QString &mode = QStringLiteral("clean"))
    {
        const std::chrono::milliseconds shift(QDateTime::currentDateTime().msecsTo(now.addSecs(-ago.count())));
        backend.advance_clock(shift);
        backend.context().history.add(user, "job", text.toStdString(), mode.toStdString(), "desktop",
                                      language.toStdString());
        backend.advance_clock(-shift);
    }

    // How many dictations the service still keeps.
    std::size_t keptOnService() { return backend.get("/api/desktop/history?limit=100", token).json["items"].size(); }

    // Settings stored first (History on unless `edit` says otherwise), then
    // the controller and the view, shown and active; signed in, the first
    // page is loaded before this returns.
    void start(const std::function<void(ui::DesktopSettings &)> &edit = {}, bool signedIn = true)
    {
        ui::DesktopSettings settings = ui::defaultSettings();
        settings.storeHistory = true;
        if (edit)
            edit(settings);
        ui::saveSettings(local, settings);
        if (signedIn)
            bridge.answer("orvik_secure_session_load", QString::fromStdString(token));
        controller = std::make_unique<ui::MainController>(&bridge, local, session);
        host = std::make_unique<RecordingHost>(*controller);
        view = std::make_unique<ui::HistoryView>(*host, [this] { return now; });
        view->resize(380, 520);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        if (signedIn) {
            controller->account().restore();
            ASSERT_TRUE(spin_until([&] { return controller->account().signedIn(); }));
            waitIdle();
        }
    }

    // No History call under way.
    void waitIdle()
    {
        ASSERT_TRUE(spin_until([&] { return !controller->history().busy(); }));
    }

    // ---- what the user sees
    //
    // Where the keyboard is in the view is its window's focus widget: once a
    // menu has closed, the offscreen platform may count the window inactive,
    // and the application then has no focus widget at all.

    // The widgets of type T in the view and its open menus whose accessible
    // name (or, for buttons, text) is `name` and that are on screen.
    template <typename T = QWidget> QList<T *> allNamed(const QString &name) const
    {
        QList<T *> found;
        for (T *candidate : view->findChildren<T *>()) {
            if (!candidate->isVisible())
                continue;
            const auto *button = qobject_cast<const QAbstractButton *>(candidate);
            if (candidate->accessibleName() == name || (button && button->text() == name))
                found << candidate;
        }
        return found;
    }
    template <typename T = QWidget> T *named(const QString &name) const
    {
        const QList<T *> found = allNamed<T>(name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The widgets with this object name on screen, top to bottom.
    template <typename T = QWidget> QList<T *> shown(const QString &objectName) const
    {
        QList<T *> found;
        for (T *candidate : view->findChildren<T *>(objectName)) {
            if (candidate->isVisible())
                found << candidate;
        }
        std::ranges::sort(found, {}, [this](const QWidget *w) { return w->mapTo(view.get(), QPoint(0, 0)).y(); });
        return found;
    }

    // The rows on screen by their dictations' texts, top to bottom.
    QStringList rows() const
    {
        QStringList texts;
        for (const QWidget *row : shown(QStringLiteral("historyRow")))
            texts << row->accessibleName();
        return texts;
    }

    QWidget *row(const QString &text) const
    {
        for (QWidget *candidate : shown(QStringLiteral("historyRow"))) {
            if (candidate->accessibleName() == text)
                return candidate;
        }
        return nullptr;
    }

    // A button inside one row ("Use again", "More actions").
    QAbstractButton *rowButton(const QString &text, const QString &name) const
    {
        QWidget *r = row(text);
        if (!r)
            return nullptr;
        for (QAbstractButton *button : r->findChildren<QAbstractButton *>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

    QStringList headings() const
    {
        QStringList texts;
        for (const QLabel *label : shown<QLabel>(QStringLiteral("historyDay")))
            texts << label->text();
        return texts;
    }

    // The open menu, if any.
    QWidget *menu() const
    {
        const QList<QWidget *> open = shown(QStringLiteral("historyMenu"));
        return open.isEmpty() ? nullptr : open.first();
    }

    QString message() const
    {
        const QList<QLabel *> labels = shown<QLabel>(QStringLiteral("historyMessage"));
        return labels.isEmpty() ? QString() : labels.first()->text();
    }

    QString status() const
    {
        const QList<QLabel *> labels = shown<QLabel>(QStringLiteral("historyStatus"));
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
};

}  // namespace orvik::test
