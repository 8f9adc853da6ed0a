#include "src/lib/timer_tasks.h"

#include <QTimer>

namespace orvik::native {

void MainThreadTimers::run_after(std::chrono::milliseconds delay, std::function<void()> task)
{
    // Worker threads have no event loop to run a timer: start it on the
    // context's thread.
    QObject *context = &context_;
    QMetaObject::invokeMethod(
        context,
        [context, delay, task = std::move(task)]() mutable {
            QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(task));
        },
        Qt::QueuedConnection);
}

}  // namespace orvik::native
