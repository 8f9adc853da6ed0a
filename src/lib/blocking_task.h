#pragma once
// Runs a piece of blocking work on one of the shell's pools and waits for
// it, from another thread. The work's own result comes back unchanged; the
// error side describes a task that failed to complete (it threw, or the pool
// dropped it before it ran, as at shutdown).

#include <QString>
#include <QThreadPool>

#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>

namespace orvik::native {

template <typename T> std::expected<T, QString> run_and_await(QThreadPool &pool, std::function<T()> work)
{
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    pool.start([promise, work = std::move(work)] {
        try {
            promise->set_value(work());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    try {
        return future.get();
    } catch (const std::future_error &) {
        return std::unexpected(QStringLiteral("the task was cancelled before it ran"));
    } catch (const std::exception &e) {
        return std::unexpected(QStringLiteral("the task failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return std::unexpected(QStringLiteral("the task failed"));
    }
}

}  // namespace orvik::native
