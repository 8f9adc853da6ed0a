/*
 * Moves the Telegram panel's model between its states and runs the service calls behind them.
 * enter() is the only place state_ changes: it advances operation_, stops polling, and starts
 * polling again when the new state is CodeVisible. It also clears busy_ and emits changed. Each
 * coroutine copies the client and the token before its await, then drops its answer if the object
 * is gone or operation_ has moved on. Polling is driven by the timer through poll(), which keeps
 * at most one status request running at a time.
 */
#include "ui/features/inbox/telegram_link.h"

#include <QPointer>

namespace orvik::ui {

// The poll timer is made once here and reused by every start and stop.
TelegramLink::TelegramLink(QNetworkAccessManager &network, IntervalTimerFactory timers, QObject *parent)
    : QObject(parent), client_(network, QString()), pollTimer_(timers())
{
}

TelegramLink::~TelegramLink() = default;

bool TelegramLink::setSession(const QString &backendUrl, const QString &token)
{
    const QString trimmed = token.trimmed();
    // The token is compared after trimming, so a token that differs only by surrounding spaces is
    // no change and leaves the state as it is.
    if (backendUrl == client_.backendUrl() && trimmed == token_)
        return false;
    client_.setBackendUrl(backendUrl);
    token_ = trimmed;
    // Entering Loading advances the counter, so any answer still under way for the old session is
    // dropped. No request is sent until check().
    enter(TelegramLinkState::Loading);
    return true;
}

std::uint64_t TelegramLink::enter(TelegramLinkState state, TelegramLinkFailure failure)
{
    // Incremented first, so the number returned differs from every number handed out before.
    const std::uint64_t number = ++operation_;
    // Stopping before starting means that entering CodeVisible again restarts the ten-minute
    // window from zero.
    stopPolling();
    if (state == TelegramLinkState::CodeVisible)
        startPolling();
    state_ = state;
    failure_ = failure;
    // Any state change clears busy_, so a failed unlink leads to Error without a button left
    // disabled.
    busy_ = false;
    Q_EMIT changed();
    return number;
}

void TelegramLink::fail(TelegramLinkFailure failure)
{
    enter(TelegramLinkState::Error, failure);
}

void TelegramLink::check()
{
    // When signed out, no request is sent.
    if (token_.isEmpty()) {
        enter(TelegramLinkState::Unlinked);
        return;
    }
    runStatus(enter(TelegramLinkState::Loading));
}

QCoro::Task<> TelegramLink::runStatus(std::uint64_t number)
{
    QPointer self(this);
    const TelegramClient client = client_;  // lives in this frame, whatever happens to the panel
    const QString token = token_;
    const auto status = co_await client.linkStatus(token);
    // self is null if the object was destroyed during the await; the numbers differ if another
    // step entered a state in the meantime.
    if (!self || number != operation_)
        co_return;
    if (!status) {
        fail(TelegramLinkFailure::LoadStatus);
        co_return;
    }
    status_ = *status;
    enter(status_.linked ? TelegramLinkState::Linked : TelegramLinkState::Unlinked);
}

void TelegramLink::link()
{
    // Only accepted from Unlinked, so a second click while Minting or CodeVisible does nothing.
    if (token_.isEmpty() || state_ != TelegramLinkState::Unlinked)
        return;
    runLink(enter(TelegramLinkState::Minting));
}

QCoro::Task<> TelegramLink::runLink(std::uint64_t number)
{
    QPointer self(this);
    const TelegramClient client = client_;
    const QString token = token_;
    const auto code = co_await client.requestLinkCode(token);
    if (!self || number != operation_)
        co_return;
    if (!code) {
        fail(TelegramLinkFailure::GenerateCode);
        co_return;
    }
    code_ = *code;
    enter(TelegramLinkState::CodeVisible);
}

void TelegramLink::startPolling()
{
    polling_ = true;
    // Reset here because a stale poll returns before it clears the flag, which would otherwise
    // block every poll in the new window.
    pollInFlight_ = false;
    pollElapsedMs_ = 0;
    pollTimer_->start(kPollMs, [this] { poll(); });
}

void TelegramLink::stopPolling()
{
    if (!polling_)
        return;
    pollTimer_->stop();
    polling_ = false;
}

void TelegramLink::poll()
{
    // The window is counted in ticks, not clock time: 600000 / 3000 is 200 ticks. The 200th tick
    // stops without asking, so at most 199 requests are sent.
    pollElapsedMs_ += kPollMs;
    if (pollElapsedMs_ >= kPollWindowMs) {
        // The code has run out by now; it stays up until the panel moves on.
        stopPolling();
        // Emitted so that polling() turning false is shown; the state stays CodeVisible.
        Q_EMIT changed();
        return;
    }
    // A slow answer is waited for rather than overtaken.
    if (pollInFlight_)
        return;
    pollInFlight_ = true;
    // Uses the current number without advancing it, so a poll cancels nothing, and leaving
    // CodeVisible makes its answer stale.
    runPoll(operation_);
}

QCoro::Task<> TelegramLink::runPoll(std::uint64_t number)
{
    QPointer self(this);
    const TelegramClient client = client_;
    const QString token = token_;
    const auto status = co_await client.linkStatus(token);
    if (!self || number != operation_)
        co_return;
    // Cleared only for a current answer; a stale one has already returned above.
    pollInFlight_ = false;
    // A failed check is tried again at the next tick.
    if (!status || !status->linked)
        co_return;
    status_ = *status;
    // enter() stops the polling on the way to Linked.
    enter(TelegramLinkState::Linked);
}

void TelegramLink::unlink()
{
    if (token_.isEmpty() || state_ != TelegramLinkState::Linked || busy_)
        return;
    // The link stays shown, its button off, until the service answers.
    busy_ = true;
    // Advanced without enter(), so the state stays Linked and busy_ stays set while any older
    // answer is still dropped.
    const std::uint64_t number = ++operation_;
    Q_EMIT changed();
    runUnlink(number);
}

QCoro::Task<> TelegramLink::runUnlink(std::uint64_t number)
{
    QPointer self(this);
    const TelegramClient client = client_;
    const QString token = token_;
    const auto unlinked = co_await client.unlink(token);
    if (!self || number != operation_)
        co_return;
    if (!unlinked) {
        fail(TelegramLinkFailure::Unlink);
        co_return;
    }
    // Cleared so nothing of the removed link stays in status().
    status_ = {};
    enter(TelegramLinkState::Unlinked);
}

}  // namespace orvik::ui
