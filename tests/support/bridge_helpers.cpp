/*
 * Runs the Qt event loop from a test body until a condition holds or a time limit passes.
 * invoke_and_wait builds on spin_until to turn a bridge's asynchronous reply into a return value,
 * and on timeout it returns an error text instead.
 */
#include "tests/support/bridge_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <optional>

namespace orvik::test {

bool spin_until(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so a condition that already holds returns true
        // even with a zero limit.
        if (timer.elapsed() > limit.count())
            return false;
        // Handles pending events for up to 10 ms and then sleeps 200 µs, so queued replies run on
        // this thread without a busy spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

bridge::Result invoke_and_wait(bridge::Bridge &bridge, const QString &name, const QJsonObject &args,
                               std::chrono::milliseconds limit)
{
    // Shared, so that a reply arriving after a timeout writes nowhere harmful.
    auto result = std::make_shared<std::optional<bridge::Result>>();
    bridge.invoke(name, args, [result](bridge::Result r) { *result = std::move(r); });
    if (!spin_until([&] { return result->has_value(); }, limit))
        return std::unexpected(QStringLiteral("test: no reply to %1 in time").arg(name));
    // The reply lambda holds its own copy of the shared pointer, so the optional stays alive after
    // this function has copied the result out.
    return **result;
}

}  // namespace orvik::test
