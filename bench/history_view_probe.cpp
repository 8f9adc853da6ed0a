// The History view with 500 loaded dictations: the time from building the
// view to its first paint, and the time each keystroke of a search takes to
// show its matches, against a plain QListWidget doing the same with the same
// texts (the least a list of 500 rows can cost). Also the resident memory the
// 500 loaded dictations and their rows add. The dictations come from a local
// backend over loopback, as in the app. Prints one line of JSON.

#include "backend_fixture.h"
#include "bench/probe_figures.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/history/history_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

using orvik::bench::median;
using orvik::bench::residentMiB;

namespace {

constexpr int kItems = 500;
constexpr int kRuns = 5;
const QString kQuery = QStringLiteral("quarterly report");

// Milliseconds from `build` to the first paint of what it returns.
double firstPaintMs(const std::function<QWidget *()> &build)
{
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QWidget> widget(build());
    widget->installEventFilter(&watch);
    widget->resize(420, 640);
    widget->show();
    orvik::test::spin_until([&] { return watch.painted; }, 10s);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return watch.painted ? ms : -1;
}

// Per keystroke of kQuery: milliseconds until the matches on screen are laid
// out and painted.
std::vector<double> typingMs(QLineEdit &field, QWidget &shown)
{
    std::vector<double> times;
    field.clear();
    for (qsizetype i = 1; i <= kQuery.size(); ++i) {
        QElapsedTimer clock;
        clock.start();
        field.setText(kQuery.left(i));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        shown.repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The user's next keystroke comes later: what the view defers runs first.
        QCoreApplication::processEvents();
    }
    return times;
}

int fail(const char *why)
{
    std::fprintf(stderr, "history_view_probe: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvik::backend::testing::LocalBackend backend;
    qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));

    orvik::ui::MemoryStorage local, session;
    orvik::ui::DesktopSettings settings = orvik::ui::defaultSettings();
    settings.storeHistory = true;
    orvik::ui::saveSettings(local, settings);
    orvik::ui::MainController controller(nullptr, local, session);
    controller.account().setEmail(QStringLiteral("ana@example.com"));
    controller.account().setDeviceName(QStringLiteral("Bench PC"));
    controller.account().signIn();
    if (!orvik::test::spin_until([&] { return controller.account().signedIn(); }, 10s))
        return fail("sign-in did not finish");
    orvik::ui::HistoryList &history = controller.history();
    orvik::test::spin_until([&] { return !history.busy(); }, 10s);

    // Empty History, its view built and painted: what the items add is measured from here.
    firstPaintMs([&] { return new orvik::ui::HistoryView(controller); });
    const double before = residentMiB();

    const std::string user = backend.context().accounts.find_user("ana@example.com")->id;
    const char *languages[] = {"en", "he", "ru", "fr"};
    for (int i = 0; i < kItems; ++i) {
        const std::string text = "dictation " + std::to_string(i) +
                                 (i % 25 == 0 ? " please send the quarterly report to the team by friday"
                                              : " notes from the planning meeting about the launch and the budget");
        backend.context().history.add(user, "job", text, "clean", "desktop", languages[i % 4]);
    }
    history.refresh();
    orvik::test::spin_until([&] { return !history.busy(); }, 10s);
    while (history.hasOlder()) {
        history.loadOlder();
        orvik::test::spin_until([&] { return !history.busy(); }, 10s);
    }
    if (history.items().size() != kItems)
        return fail("the 500 dictations did not load");

    std::vector<double> viewPaint, listPaint, viewTyping, listTyping;
    double added = 0;
    for (int run = 0; run < kRuns; ++run) {
        viewPaint.push_back(firstPaintMs([&] { return new orvik::ui::HistoryView(controller); }));
        auto view = std::make_unique<orvik::ui::HistoryView>(controller);
        view->resize(420, 640);
        view->show();
        QCoreApplication::processEvents();
        if (run == 0)
            added = residentMiB() - before;
        QLineEdit *search = nullptr;
        for (auto *field : view->findChildren<QLineEdit *>())
            if (field->accessibleName() == QLatin1StringView("Search dictations"))
                search = field;
        if (!search)
            return fail("no search field");
        for (double ms : typingMs(*search, *view))
            viewTyping.push_back(ms);

        // The baseline: the same texts in a QListWidget, filtered by hiding rows.
        listPaint.push_back(firstPaintMs([&] {
            auto *plain = new QListWidget;
            for (const auto &item : history.items())
                plain->addItem(item.text);
            return plain;
        }));
        QListWidget list;
        for (const auto &item : history.items())
            list.addItem(item.text);
        QLineEdit filter;
        QObject::connect(&filter, &QLineEdit::textChanged, &list, [&list](const QString &text) {
            for (int row = 0; row < list.count(); ++row)
                list.setRowHidden(row, !list.item(row)->text().contains(text, Qt::CaseInsensitive));
        });
        list.resize(420, 640);
        list.show();
        for (double ms : typingMs(filter, list))
            listTyping.push_back(ms);
    }

    std::printf("{\"items\": %d, \"view_first_paint_ms\": %.2f, \"list_first_paint_ms\": %.2f, "
                "\"view_keystroke_ms\": %.3f, \"view_keystroke_worst_ms\": %.3f, \"list_keystroke_ms\": %.3f, "
                "\"resident_added_mib\": %.1f}\n",
                kItems, median(viewPaint), median(listPaint), median(viewTyping),
                *std::max_element(viewTyping.begin(), viewTyping.end()), median(listTyping), added);
    return 0;
}
