#pragma once
// Carries a call from any thread to the thread of a context object (the main
// thread, where Qt's windows, tray and clipboard live) and waits for its
// answer with a bounded wait.

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <expected>
#include <future>
#include <memory>
#include <type_traits>

namespace orvik::platform {

inline constexpr auto kMainThreadWait = std::chrono::seconds(5);

// `fn` returns std::expected<T, QString>. When the context is destroyed before
// the call ran (the app shuts down) or the main thread stays busy past the
// bounded wait, the answer is an error instead of a hang.
template <typename F> auto on_main_thread(QObject &context, F fn) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (QThread::currentThread() == context.thread())
        return fn();
    // Only the queued call holds the promise: if Qt drops the call because
    // the context is gone, the future reports a broken promise at once.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        &context, [promise = std::move(promise), fn = std::move(fn)]() mutable { promise->set_value(fn()); },
        Qt::QueuedConnection);
    if (future.wait_for(kMainThreadWait) != std::future_status::ready)
        return std::unexpected(QStringLiteral("the main thread did not answer in time"));
    try {
        return future.get();
    } catch (const std::future_error &) {
        return std::unexpected(QStringLiteral("the application is shutting down"));
    }
}

}  // namespace orvik::platform
