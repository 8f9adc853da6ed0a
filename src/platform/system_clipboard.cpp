#include "src/platform/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <future>
#include <map>

namespace orvik::platform {
namespace {

constexpr auto kGuiThreadWait = std::chrono::seconds(5);

QGuiApplication *gui_app()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

// Runs `fn` on the GUI thread and returns its result, or an error when the
// GUI thread does not answer in time (for example while the app shuts down).
template <typename T, typename F> std::expected<T, QString> on_gui_thread(F fn)
{
    auto *app = gui_app();
    if (!app)
        return std::unexpected(QStringLiteral("no clipboard is available in this process"));
    if (QThread::currentThread() == app->thread())
        return fn();
    auto promise = std::make_shared<std::promise<std::expected<T, QString>>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        app, [promise, fn] { promise->set_value(fn()); }, Qt::QueuedConnection);
    if (future.wait_for(kGuiThreadWait) != std::future_status::ready)
        return std::unexpected(QStringLiteral("the clipboard did not answer in time"));
    return future.get();
}

}  // namespace

// Knows which content on the clipboard is ours and whether another
// application has fetched it yet. Lives on the GUI thread and is touched only
// there: Qt serves other applications' requests on that thread too.
class SystemClipboard::Tracker final : public QObject {
public:
    Tracker()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
                settle_all();  // another application owns the clipboard now
        });
    }

    // Starts a new content of ours; whoever waited for the old one is done.
    quint64 begin_content()
    {
        settle_all();
        taken_ = false;
        return ++generation_;
    }

    // Called whenever Qt hands out data of our content.
    void data_requested(quint64 generation)
    {
        if (own_reads_ > 0 || generation != generation_ || taken_)
            return;
        taken_ = true;
        settle_all();
    }

    void when_taken(std::chrono::milliseconds limit, std::function<void()> done)
    {
        if (taken_ || !QGuiApplication::clipboard()->ownsClipboard()) {
            done();
            return;
        }
        const quint64 id = ++next_waiter_;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { settle(id); });
        waiters_.emplace(id, Waiter{std::move(done), timer});
        timer->start(limit);
    }

    // Our own reads of our own content must not count as a paste.
    template <typename F> auto reading_own(F fn)
    {
        ++own_reads_;
        auto result = fn();
        --own_reads_;
        return result;
    }

private:
    struct Waiter {
        std::function<void()> done;
        QTimer *timer;
    };

    void settle(quint64 id)
    {
        auto node = waiters_.extract(id);
        if (node.empty())
            return;
        node.mapped().timer->deleteLater();
        node.mapped().done();
    }

    void settle_all()
    {
        while (!waiters_.empty())
            settle(waiters_.begin()->first);
    }

    quint64 generation_ = 0;
    bool taken_ = false;
    int own_reads_ = 0;
    quint64 next_waiter_ = 0;
    std::map<quint64, Waiter> waiters_;
};

namespace {

// Our content on the clipboard: plain QMimeData that tells the tracker when
// Qt fetches its data for a requester.
class TrackedMimeData final : public QMimeData {
public:
    TrackedMimeData(QPointer<QObject> tracker, quint64 generation) : tracker_(tracker), generation_(generation) {}

protected:
    QVariant retrieveData(const QString &mime_type, QMetaType type) const override
    {
        if (auto *tracker = static_cast<SystemClipboard::Tracker *>(tracker_.data()))
            tracker->data_requested(generation_);
        return QMimeData::retrieveData(mime_type, type);
    }

private:
    QPointer<QObject> tracker_;
    quint64 generation_;
};

}  // namespace

SystemClipboard::SystemClipboard(ContentReader reader) : reader_(std::move(reader))
{
    auto *app = gui_app();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        tracker_ = std::make_shared<Tracker>();
        return;
    }
    std::promise<void> created;
    QMetaObject::invokeMethod(
        app,
        [this, &created] {
            tracker_ = std::make_shared<Tracker>();
            created.set_value();
        },
        Qt::BlockingQueuedConnection);
}

SystemClipboard::~SystemClipboard() = default;

std::expected<void, QString> SystemClipboard::write_text(const QString &text)
{
    return on_gui_thread<void>([this, text]() -> std::expected<void, QString> {
        QClipboard *clipboard = QGuiApplication::clipboard();
        auto *data = new TrackedMimeData(tracker_.get(), tracker_->begin_content());
        data->setText(text);
        clipboard->setMimeData(data, QClipboard::Clipboard);
        // Qt reports no failure from setMimeData; on X11 a refused selection
        // shows as not owning the clipboard afterwards.
        if (clipboard->supportsSelection() && !clipboard->ownsClipboard())
            return std::unexpected(QStringLiteral("the system clipboard refused the text"));
        if (tracker_->reading_own([&] { return clipboard->text(QClipboard::Clipboard); }) != text)
            return std::unexpected(QStringLiteral("the system clipboard did not keep the text"));
        return {};
    });
}

bool SystemClipboard::off_gui_thread() const
{
    // Reading through Qt blocks the GUI thread for as long as the owner
    // takes, and takes every format whole.
    return reader_ && gui_app() && QThread::currentThread() != gui_app()->thread();
}

std::expected<QString, QString> SystemClipboard::read_text()
{
    if (off_gui_thread()) {
        auto content = reader_(true);
        if (!content)
            return std::unexpected(content.error());
        return plain_text_of(*content);
    }
    return on_gui_thread<QString>([this]() -> std::expected<QString, QString> {
        return tracker_->reading_own([] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); });
    });
}

std::expected<ClipboardContent, QString> SystemClipboard::read_content()
{
    if (off_gui_thread())
        return reader_(false);
    return on_gui_thread<ClipboardContent>([this]() -> std::expected<ClipboardContent, QString> {
        return tracker_->reading_own([]() -> std::expected<ClipboardContent, QString> {
            ClipboardContent content;
            const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            if (!data)
                return content;
            for (const QString &format : data->formats())
                content.formats.append({format, data->data(format)});
            return content;
        });
    });
}

std::expected<void, QString> SystemClipboard::write_content(const ClipboardContent &content)
{
    return on_gui_thread<void>([this, content]() -> std::expected<void, QString> {
        QClipboard *clipboard = QGuiApplication::clipboard();
        auto *data = new TrackedMimeData(tracker_.get(), tracker_->begin_content());
        for (const auto &[format, bytes] : content.formats)
            data->setData(format, bytes);
        clipboard->setMimeData(data, QClipboard::Clipboard);
        if (clipboard->supportsSelection() && !clipboard->ownsClipboard())
            return std::unexpected(QStringLiteral("the system clipboard refused the content"));
        return {};
    });
}

void SystemClipboard::when_content_taken(std::chrono::milliseconds limit, std::function<void()> done)
{
    auto *app = gui_app();
    if (!app || !tracker_) {
        done();
        return;
    }
    QMetaObject::invokeMethod(
        tracker_.get(),
        [tracker = tracker_, limit, done = std::move(done)]() mutable { tracker->when_taken(limit, std::move(done)); },
        Qt::QueuedConnection);
}

}  // namespace orvik::platform
