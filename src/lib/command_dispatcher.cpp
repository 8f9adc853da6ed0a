/*
 * Routes named commands to registered handlers. dispatch looks a name up, checks the arguments
 * against the bridge's command table, then runs the handler inline, on one of two pools, or queued
 * behind earlier calls, by placement and mode. Every result goes through deliver, so event() calls
 * the reply on the dispatcher's thread. Pool tasks hold a QPointer and drop the answer once the
 * dispatcher is destroyed; queued calls live in a shared Sequence.
 */
#include "src/lib/command_dispatcher.h"

#include "src/lib/thread_handoff.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <exception>

Q_LOGGING_CATEGORY(lcDispatch, "orvik.native.dispatch")

namespace orvik::native {

// An absent or non-string value gives an empty string, and boolean likewise gives false.
QString CommandArgs::string(const char *key) const
{
    return object_.value(QLatin1StringView(key)).toString();
}

bool CommandArgs::boolean(const char *key) const
{
    return object_.value(QLatin1StringView(key)).toBool();
}

// Tells a missing, null or non-string value (nullopt) from an empty text.
std::optional<QString> CommandArgs::optional_string(const char *key) const
{
    const auto value = object_.value(QLatin1StringView(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

CommandDispatcher::CommandDispatcher(QThreadPool &async_pool, QThreadPool &blocking_pool, QObject *parent)
    : QObject(parent), async_pool_(async_pool), blocking_pool_(blocking_pool)
{
}

// Fails hard in release builds too, where Q_ASSERT_X is compiled out; registering a name again
// replaces its handler.
void CommandDispatcher::register_command(const char *name, CommandHandler handler, Placement placement)
{
    const auto *command = bridge::findCommand(QString::fromLatin1(name));
    Q_ASSERT_X(command, "register_command", name);
    if (!command)
        qFatal("command %s is not in the command table", name);
    handlers_.insert(QString::fromLatin1(name), Entry{command, std::move(handler), placement});
}

bool CommandDispatcher::has_handler(const QString &name) const
{
    return handlers_.contains(name);
}

QString CommandDispatcher::not_found_error(const QString &name)
{
    return QStringLiteral("command %1 not found").arg(name);
}

// Static and used from any thread: a thrown exception is logged and becomes an error result naming
// the command.
bridge::Result CommandDispatcher::run_guarded(const Entry &entry, const QJsonObject &args)
{
    // A handler that throws is a bug; the caller still gets an answer.
    try {
        return entry.handler(CommandArgs(args));
    } catch (const std::exception &e) {
        qCCritical(lcDispatch) << "command" << entry.command->name << "threw:" << e.what();
        return std::unexpected(QStringLiteral("command %1 failed unexpectedly: %2")
                                   .arg(QLatin1StringView(entry.command->name), QString::fromUtf8(e.what())));
    } catch (...) {
        qCCritical(lcDispatch) << "command" << entry.command->name << "threw a non-standard exception";
        return std::unexpected(
            QStringLiteral("command %1 failed unexpectedly").arg(QLatin1StringView(entry.command->name)));
    }
}

namespace {

// An answer on its way back to the dispatcher's thread.
struct Answer {
    bridge::Reply reply;
    bridge::Result result;
};

}  // namespace

void CommandDispatcher::deliver(bridge::Reply reply, bridge::Result result)
{
    // The reply is not called here but from event() once the Answer is carried back, so even a
    // handler run inline inside dispatch answers only later.
    post_carried(this, Answer{std::move(reply), std::move(result)});
}

bool CommandDispatcher::event(QEvent *event)
{
    auto *answer = carried<Answer>(event);
    if (!answer)
        return QObject::event(event);
    answer->reply(std::move(answer->result));
    return true;
}

void CommandDispatcher::dispatch(const QString &name, const QJsonObject &args, bridge::Reply reply)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) {
        deliver(std::move(reply), std::unexpected(not_found_error(name)));
        return;
    }
    const Entry &entry = *it;
    if (QString problem = bridge::checkArguments(*entry.command, args); !problem.isEmpty()) {
        deliver(std::move(reply), std::unexpected(std::move(problem)));
        return;
    }
    // The blocking placements are tested before the mode, so a Sync command placed BlockingPool
    // runs on the blocking pool; only Sync or InOrder run inline, and what is left goes to the
    // async pool.
    if (entry.placement == Placement::BlockingPool) {
        run_on(blocking_pool_, entry, args, std::move(reply));
        return;
    }
    if (entry.placement == Placement::BlockingInOrder) {
        run_in_sequence(entry, args, std::move(reply));
        return;
    }
    if (entry.command->mode == bridge::Mode::Sync || entry.placement == Placement::InOrder) {
        deliver(std::move(reply), run_guarded(entry, args));
        return;
    }
    run_on(async_pool_, entry, args, std::move(reply));
}

void CommandDispatcher::run_on(QThreadPool &pool, const Entry &entry, const QJsonObject &args, bridge::Reply reply)
{
    QPointer<CommandDispatcher> self(this);
    // Entry and args are captured by value because the hash entry and the caller's object may not
    // live until the task runs.
    std::function<void()> task = [self, entry, args, reply = std::move(reply)]() mutable {
        taken_over();
        auto result = run_guarded(entry, args);
        // Bring the answer back to the caller's thread; if the dispatcher is
        // gone the process is shutting down and nobody is waiting.
        if (self)
            self->deliver(std::move(reply), std::move(result));
        handing_over();  // to whoever waits for the pool
    };
    handing_over();
    pool.start(std::move(task));
}

void CommandDispatcher::run_in_sequence(const Entry &entry, const QJsonObject &args, bridge::Reply reply)
{
    QPointer<CommandDispatcher> self(this);
    auto call = [self, entry, args, reply = std::move(reply)]() mutable {
        auto result = run_guarded(entry, args);
        if (self)
            self->deliver(std::move(reply), std::move(result));
    };
    // Three quick calls A, B, C: A finds draining false, sets it and starts the drain task; B and
    // C only join the queue, and that task runs all three in order.
    bool start = false;
    {
        std::lock_guard lock(sequence_->mutex);
        sequence_->waiting.push_back(std::move(call));
        start = !std::exchange(sequence_->draining, true);
    }
    if (!start)
        return;  // the running task takes it in turn
    // Holds its own shared pointer, so the queue survives the dispatcher while calls remain.
    std::function<void()> drain = [sequence = sequence_] {
        taken_over();
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(sequence->mutex);
                if (sequence->waiting.empty()) {
                    // Clearing the flag under the lock that found the queue empty means a call
                    // queued just after sees false and starts a new drain.
                    sequence->draining = false;
                    handing_over();  // to whoever waits for the pool
                    return;
                }
                next = std::move(sequence->waiting.front());
                sequence->waiting.pop_front();
            }
            // Run outside the lock, so new calls can join the queue meanwhile.
            next();
        }
    };
    handing_over();
    blocking_pool_.start(std::move(drain));
}

}  // namespace orvik::native
