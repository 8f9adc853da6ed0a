#pragma once
// A Bridge for user-interface tests: records every command, answers each
// from a script, and lets the test send events.

#include "bridge/bridge.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace orvik::test {

class FakeBridge : public bridge::Bridge {
public:
    using Handler = std::function<bridge::Result(const QJsonObject &args)>;

    struct Call {
        QString name;
        QJsonObject args;
    };

    // Scripts the answer of a command. Unscripted commands answer null.
    void on(const QString &command, Handler handler);
    void answer(const QString &command, const QJsonValue &result);
    void fail(const QString &command, const QString &error);

    const QList<Call> &calls() const { return calls_; }
    QList<QJsonObject> argsOf(const QString &command) const;  // one entry per call, in order
    QStringList commandNames() const;

    // Scripts the launch-at-login facility. Unscripted, it is a switch kept
    // in memory, off at first.
    using LaunchAtLoginHandler = std::function<bridge::LaunchAtLoginResult(bridge::LaunchAtLogin)>;
    void onLaunchAtLogin(LaunchAtLoginHandler handler) { launch_at_login_ = std::move(handler); }
    // Every launch-at-login request, in order.
    const QList<bridge::LaunchAtLogin> &launchAtLoginCalls() const { return launch_at_login_calls_; }
    void setApplicationVersion(const QString &version) { version_ = version; }

    // How many listeners the event has now.
    int listenerCount(const QString &event) const;

    // Delivers an event to its listeners at once.
    void send(const QString &event, const QJsonValue &payload);

    void invoke(const QString &name, const QJsonObject &args, bridge::Reply reply) override;
    bridge::ListenerId listen(const QString &event, bridge::EventHandler handler) override;
    void unlisten(bridge::ListenerId id) override;
    void launchAtLogin(bridge::LaunchAtLogin action, bridge::LaunchAtLoginReply reply) override;
    QString applicationVersion() const override { return version_; }

private:
    struct Listener {
        QString event;
        bridge::EventHandler handler;
    };

    QObject context_;  // pending replies die with the bridge
    QHash<QString, Handler> handlers_;
    QList<Call> calls_;
    QHash<bridge::ListenerId, Listener> listeners_;
    bridge::ListenerId next_listener_ = 1;
    bool launch_at_login_on_ = false;
    LaunchAtLoginHandler launch_at_login_;
    QList<bridge::LaunchAtLogin> launch_at_login_calls_;
    QString version_ = QStringLiteral("0.0.0-test");
};

}  // namespace orvik::test
