#pragma once
// What the Telegram panel shows and the steps between: the link's status
// checked when the panel shows, a one-time code asked for, the status asked
// again every few seconds while the code is up until the bot confirms it,
// and unlinking.
//
// Every step takes the next number of one counter; its answer is applied
// only while that number is still the latest. A new session or base URL,
// and leaving a state, advance it too, so a late answer changes nothing.

#include "ui/core/base/clock.h"
#include "ui/features/inbox/telegram_client.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace orvik::ui {

enum class TelegramLinkState {
    Loading,      // "Checking link status…"
    Unlinked,     // "Link to Telegram"
    Minting,      // "Generating code…"
    CodeVisible,  // "/link <code>", waiting for the bot
    Linked,       // "Linked as @name", "Unlink"
    Error,        // the failure, "Try again"
};

// Which step failed, for the text the panel shows.
enum class TelegramLinkFailure { None, LoadStatus, GenerateCode, Unlink };

class TelegramLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;
    // How long the status is asked for after a code showed.
    static constexpr int kPollWindowMs = 600'000;

    TelegramLink(QNetworkAccessManager &network, IntervalTimerFactory timers = makeQtIntervalTimer,
                 QObject *parent = nullptr);
    ~TelegramLink() override;

    // ---- state
    TelegramLinkState state() const { return state_; }
    TelegramLinkFailure failure() const { return failure_; }
    // The code last shown (with CodeVisible).
    const TelegramLinkCode &code() const { return code_; }
    // The link (with Linked).
    const TelegramLinkStatus &status() const { return status_; }
    bool signedIn() const { return !token_.isEmpty(); }
    // The status is asked for while a code shows.
    bool polling() const { return polling_; }
    // Unlinking: the link stays shown until the service answers.
    bool busy() const { return busy_; }

    // ---- inputs
    // The service and the session to ask with. Either changed drops every
    // answer under way and waits for check(); false when nothing changed.
    bool setSession(const QString &backendUrl, const QString &token);

    // ---- operations
    // The panel showed, or the session changed: signed out, Unlinked without
    // asking; otherwise Loading until the status comes.
    void check();
    // "Link to Telegram": Minting until the code comes.
    void link();
    // "Unlink".
    void unlink();
    // "Try again": as check().
    void retry() { check(); }

Q_SIGNALS:
    void changed();

private:
    // Moves to `state` and starts the next step's number; polling runs in
    // CodeVisible only, from its start.
    std::uint64_t enter(TelegramLinkState state, TelegramLinkFailure failure = TelegramLinkFailure::None);
    void fail(TelegramLinkFailure failure);
    void startPolling();
    void stopPolling();
    void poll();
    QCoro::Task<> runStatus(std::uint64_t number);
    QCoro::Task<> runLink(std::uint64_t number);
    QCoro::Task<> runPoll(std::uint64_t number);
    QCoro::Task<> runUnlink(std::uint64_t number);

    TelegramClient client_;
    std::unique_ptr<IntervalTimer> pollTimer_;
    QString token_;
    TelegramLinkState state_ = TelegramLinkState::Loading;
    TelegramLinkFailure failure_ = TelegramLinkFailure::None;
    TelegramLinkCode code_;
    TelegramLinkStatus status_;
    std::uint64_t operation_ = 0;
    bool busy_ = false;
    bool polling_ = false;
    bool pollInFlight_ = false;
    qint64 pollElapsedMs_ = 0;
};

}  // namespace orvik::ui
