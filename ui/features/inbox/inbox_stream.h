#pragma once
// The inbox stream: a server-sent event connection to the dictation service
// that carries dictations pushed to this account from elsewhere. It
// reconnects by itself after every failure, waiting 1.5, 3, 6, 12, 24 and
// then 30 seconds between attempts, and starts that series again once a
// connection opens.
//
// A connection that went away without closing (a dropped network, a laptop
// that slept) is noticed by its silence: the service writes a heartbeat
// comment every 15 seconds, so a stream that carries no byte for three of
// them is dropped and opened again.

#include "ui/core/base/clock.h"
#include "ui/features/inbox/event_stream_parser.h"
#include "ui/features/inbox/inbox_push.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvik::ui {

struct InboxStreamOptions {
    // The reconnect timer; Qt's own when not set.
    IntervalTimerFactory timers;
    int silenceLimitMs = 45'000;
};

class InboxStream final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 1'500;
    static constexpr int kLongestDelayMs = 30'000;

    enum class State { Idle, Connecting, Open, Waiting, Closed };
    Q_ENUM(State)

    InboxStream(QNetworkAccessManager &network, QString backendUrl, QString sessionToken,
                InboxStreamOptions options = {}, QObject *parent = nullptr);
    ~InboxStream() override;

    // Connects; does nothing with a blank token or a base URL that is not
    // a service address.
    void open();
    // Closes the connection and cancels a pending reconnect, for good.
    void close();
    // While waiting to reconnect, connects at once; the next wait stays as
    // it was should this attempt fail too.
    void reconnectNow();

    State state() const { return state_; }
    // The wait before the next attempt should the current one fail.
    int delayMs() const { return delayMs_; }
    // Connections started so far.
    int attempts() const { return attempts_; }

Q_SIGNALS:
    void pushed(const orvik::ui::InboxPush &push);
    void stateChanged(orvik::ui::InboxStream::State state);

private:
    void connectNow();
    void onHeaders();
    void onData();
    enum class Abort { Now, Later };
    // The connection failed or ended: drop it and try again after the delay.
    void retryLater(Abort abort = Abort::Now);
    void dropReply(Abort abort = Abort::Now);
    void setState(State state);

    QNetworkAccessManager *network_;
    QString backendUrl_;
    QString token_;
    InboxStreamOptions options_;
    std::unique_ptr<IntervalTimer> reconnect_;
    QPointer<QNetworkReply> reply_;
    EventStreamParser parser_;
    State state_ = State::Idle;
    int delayMs_ = kFirstDelayMs;
    int attempts_ = 0;
};

}  // namespace orvik::ui
