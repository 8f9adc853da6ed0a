/*
 * Runs the application shell around the OS facilities it is given. The constructor requires every
 * facility except timers, which default to main-thread timers parented on the shell, and it names
 * and sizes the two thread pools. start() creates the main window and runs the start-up routine:
 * tray, services-ready event, recording indicator, launch update task, close filter. drain_pools
 * and wait_for_pools both drop queued pool work before waiting for running work.
 */
#include "src/lib/shell.h"

#include "bridge/event_table.h"
#include "src/lib/app_identity.h"
#include "src/lib/thread_handoff.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShell, "orvik.native.shell")

namespace orvik::native {
namespace {

// Closing the main window only hides it; the tray brings it back.
// Closing the main window hides it while the tray icon can bring it back.
// Without a tray host nothing could, so closing quits instead.
class CloseToTray final : public QObject {
public:
    CloseToTray(QObject *parent, const platform::Tray &tray) : QObject(parent), tray_(tray) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        // Ignoring the close event and returning true keeps the window from closing, whichever
        // branch follows.
        event->ignore();
        if (!tray_.host_available()) {
            QCoreApplication::quit();
            return true;
        }
        if (auto *widget = qobject_cast<QWidget *>(watched))
            widget->hide();
        return true;
    }

private:
    const platform::Tray &tray_;
};

}  // namespace

Shell::Shell(ShellFacilities facilities, QObject *parent)
    : QObject(parent), clipboard_(std::move(facilities.clipboard)),
      global_shortcuts_(std::move(facilities.global_shortcuts)), tray_(std::move(facilities.tray)),
      autostart_(std::move(facilities.autostart)),
      timers_(facilities.timers ? std::move(facilities.timers) : std::make_unique<MainThreadTimers>(*this))
{
    // Only timers may be missing; the accessors dereference the other four without checks.
    Q_ASSERT(clipboard_ && global_shortcuts_ && tray_ && autostart_);
    async_pool_.setObjectName(QStringLiteral("orvik-async"));
    blocking_pool_.setObjectName(QStringLiteral("orvik-blocking"));
    // Uploads, update checks and timer tasks may wait on the network for a
    // long time; a roomy pool keeps one slow task from starving the rest.
    async_pool_.setMaxThreadCount(qMax(8, QThread::idealThreadCount() * 2));
    blocking_pool_.setMaxThreadCount(4);
}

Shell::~Shell()
{
    drain_pools();
}

void Shell::drain_pools()
{
    async_pool_.clear();
    blocking_pool_.clear();
    async_pool_.waitForDone();
    blocking_pool_.waitForDone();
    // Marked after both pools are idle, so the sanitizer sees what finished tasks wrote as
    // complete.
    taken_over();
}

bool Shell::wait_for_pools(std::chrono::milliseconds limit)
{
    async_pool_.clear();
    blocking_pool_.clear();
    // One deadline spans both waits, so the total stays within `limit`. With 500 ms and the async
    // pool needing 300, the blocking pool gets about 200. If the first wait times out, the second
    // never runs.
    QDeadlineTimer deadline(limit);
    const bool done = async_pool_.waitForDone(int(deadline.remainingTime())) &&
                      blocking_pool_.waitForDone(int(deadline.remainingTime()));
    if (done)
        taken_over();
    return done;
}

void Shell::emit_event(const QString &name, const QJsonValue &payload)
{
    events_.emit_event(name, payload);
}

std::expected<void, QString> Shell::start()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);  // the process ends through the tray's quit item only

    WindowConfig main;
    main.label = QString::fromLatin1(kMainWindowLabel);
    main.title = QString::fromUtf8(kMainWindowTitle);
    main.size = kMainWindowSize;
    main.minimum_size = kMainWindowMinimumSize;
    main.flags = Qt::Window;
    main.visible = true;
    // A missing window is only logged, so start-up still proceeds without a display.
    if (auto created = windows_.create(main); !created)
        qCWarning(lcShell) << "main window not created:" << created.error();

    return run_startup_routine();
}

std::expected<void, QString> Shell::run_startup_routine()
{
    if (startup_.build_tray) {
        // A failed tray aborts here, before services-ready is emitted.
        if (auto built = startup_.build_tray(); !built)
            return built;
    }
    emit_event(QString::fromLatin1(bridge::events::kServicesReady), QJsonValue::Null);
    if (startup_.create_indicator) {
        if (auto created = startup_.create_indicator(); !created)
            qCInfo(lcShell) << "recording indicator not created at start-up:" << created.error();
    }
    if (startup_.start_launch_update_task) {
        // The lambda holds its own copy of the step, so later changes to startup_ do not reach the
        // queued task.
        std::function<void()> task = [task = startup_.start_launch_update_task] {
            taken_over();
            task();
            handing_over();
        };
        handing_over();
        async_pool_.start(std::move(task));
    }
    if (QWidget *main = windows_.find(QString::fromLatin1(kMainWindowLabel)))
        attach_close_to_tray(main);
    return {};
}

void Shell::attach_close_to_tray(QWidget *window)
{
    // The filter is the window's child, so it is deleted with the window.
    window->installEventFilter(new CloseToTray(window, *tray_));
}

}  // namespace orvik::native
