#include "src/platform/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace orvik::platform {
namespace {

constexpr auto kGuiThreadWait = std::chrono::seconds(5);

// Runs `fn` on the GUI thread and returns its result, or an error when the
// GUI thread does not answer in time (for example while the app shuts down).
template <typename T, typename F>
std::expected<T, QString> on_gui_thread(F fn)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return std::unexpected(QStringLiteral("no clipboard is available in this process"));
    if (QThread::currentThread() == app->thread())
        return fn();
    auto promise = std::make_shared<std::promise<std::expected<T, QString>>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(app, [promise, fn] { promise->set_value(fn()); }, Qt::QueuedConnection);
    if (future.wait_for(kGuiThreadWait) != std::future_status::ready)
        return std::unexpected(QStringLiteral("the clipboard did not answer in time"));
    return future.get();
}

}  // namespace

std::expected<void, QString> SystemClipboard::write_text(const QString &text)
{
    return on_gui_thread<void>([text]() -> std::expected<void, QString> {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(text, QClipboard::Clipboard);
        // Qt reports no failure from setText; on X11 a refused selection
        // shows as not owning the clipboard afterwards.
        if (clipboard->supportsSelection() && !clipboard->ownsClipboard())
            return std::unexpected(QStringLiteral("the system clipboard refused the text"));
        if (clipboard->text(QClipboard::Clipboard) != text)
            return std::unexpected(QStringLiteral("the system clipboard did not keep the text"));
        return {};
    });
}

std::expected<QString, QString> SystemClipboard::read_text()
{
    return on_gui_thread<QString>([]() -> std::expected<QString, QString> {
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    });
}

}  // namespace orvik::platform
