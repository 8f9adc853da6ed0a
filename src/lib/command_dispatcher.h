#pragma once
// Maps command names to handlers. Names are matched exactly; arguments are
// checked against the bridge's command table before a handler runs; the
// table decides whether a handler runs on the main thread or on the pool.

#include "bridge/bridge.h"
#include "bridge/command_table.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

namespace orvik::native {

// Argument access for handlers. Keys and types were validated already, so
// the getters cannot fail for keys the table declares.
class CommandArgs {
public:
    explicit CommandArgs(const QJsonObject &object) : object_(object) {}
    QString string(const char *key) const;
    bool boolean(const char *key) const;
    std::optional<QString> optional_string(const char *key) const;
    const QJsonObject &object() const { return object_; }

private:
    const QJsonObject &object_;
};

using CommandHandler = std::function<bridge::Result(const CommandArgs &)>;

// Where a handler runs. By default the table decides: sync commands on the
// dispatcher's (main) thread, async ones on the async pool. A sync command
// whose work is slow (key derivation, keychain prompts, child processes)
// asks for the blocking pool instead: it stays synchronous for its caller,
// whose reply arrives the same way, but the window never freezes. An async
// command whose calls must take effect in the order they were made (tray
// and indicator state) runs in order on the dispatcher's thread: its work
// is quick and belongs there anyway, and a pool would let a later call
// overtake an earlier one. Its caller still gets the reply later, as from
// any async command. A slow command whose calls must not overtake each
// other either (the keychain session: a sign-out's clear must never be
// undone by an earlier save finishing late) runs on the blocking pool one
// call at a time, in the order they were made.
enum class Placement { ByMode, BlockingPool, InOrder, BlockingInOrder };

class CommandDispatcher : public QObject {
    Q_OBJECT
public:
    CommandDispatcher(QThreadPool &async_pool, QThreadPool &blocking_pool, QObject *parent = nullptr);

    // Registers the handler of a command from the table; its mode comes from
    // the table. Registering a name the table lacks is a programming error.
    void register_command(const char *name, CommandHandler handler, Placement placement = Placement::ByMode);
    bool has_handler(const QString &name) const;

    // Must be called on the dispatcher's thread. The reply arrives later on
    // that same thread, exactly once.
    void dispatch(const QString &name, const QJsonObject &args, bridge::Reply reply);

    static QString not_found_error(const QString &name);

protected:
    bool event(QEvent *event) override;

private:
    struct Entry {
        const bridge::CommandSpec *command;
        CommandHandler handler;
        Placement placement;
    };
    static bridge::Result run_guarded(const Entry &entry, const QJsonObject &args);
    void deliver(bridge::Reply reply, bridge::Result result);
    void run_on(QThreadPool &pool, const Entry &entry, const QJsonObject &args, bridge::Reply reply);
    void run_in_sequence(const Entry &entry, const QJsonObject &args, bridge::Reply reply);

    // The calls placed BlockingInOrder that wait their turn; shared with the
    // pool task that works through them, which may outlive the dispatcher.
    struct Sequence {
        std::mutex mutex;
        std::deque<std::function<void()>> waiting;
        bool draining = false;
    };

    QThreadPool &async_pool_;
    QThreadPool &blocking_pool_;
    QHash<QString, Entry> handlers_;
    std::shared_ptr<Sequence> sequence_ = std::make_shared<Sequence>();
};

}  // namespace orvik::native
