/*
 * Keeps the History list's state and runs its three service calls as coroutines through a
 * HistoryClient. Each public operation checks its preconditions, then calls begin, which sets busy
 * and the status and hands out the next operation number. It then starts a run coroutine with that
 * number and the token of the moment. When the answer arrives, the coroutine applies it only if
 * the object still exists and isCurrent holds, then calls finish to clear busy and set the outcome
 * status. setSession also advances the counter, so an answer still under way for an earlier
 * session is dropped.
 */
#include "ui/features/history/history_list.h"

#include <QPointer>

namespace orvik::ui {

HistoryList::HistoryList(QNetworkAccessManager &network, QString backendUrl, QObject *parent)
    : QObject(parent), client_(network, std::move(backendUrl))
{
}

void HistoryList::setSession(const QString &token)
{
    // The same token again keeps the list and any answers under way; only a different token resets
    // everything.
    if (token == token_)
        return;
    token_ = token;
    // Advancing the counter makes every coroutine already started fail isCurrent, even if the same
    // token comes back later.
    ++operation_;
    items_.clear();
    nextCursor_.clear();
    busy_ = false;
    clearConfirming_ = false;
    status_ = HistoryStatus::None;
    Q_EMIT changed();
}

void HistoryList::setStoreHistory(bool on)
{
    if (std::exchange(storeHistory_, on) != on)
        Q_EMIT changed();
}

std::uint64_t HistoryList::begin(HistoryStatus status)
{
    // changed is emitted before the counter advances; the number returned is the one isCurrent
    // compares against once the answer arrives.
    busy_ = true;
    status_ = status;
    Q_EMIT changed();
    return ++operation_;
}

void HistoryList::finish(HistoryStatus status)
{
    busy_ = false;
    status_ = status;
    Q_EMIT changed();
}

void HistoryList::refresh()
{
    // Not refused while busy: a refresh takes a newer number, so the answer of whatever operation
    // was under way is dropped.
    if (!storeHistory_ || token_.isEmpty())
        return;
    const std::uint64_t number = begin(HistoryStatus::Refreshing);
    runList(number, token_, QString());
}

void HistoryList::loadOlder()
{
    if (!storeHistory_ || token_.isEmpty() || busy_ || nextCursor_.isEmpty())
        return;
    const std::uint64_t number = begin(HistoryStatus::LoadingOlder);
    runList(number, token_, nextCursor_);
}

QCoro::Task<> HistoryList::runList(std::uint64_t number, QString token, QString cursor)
{
    QPointer self(this);
    const HistoryClient client = client_;  // lives in this frame, whatever happens to the list
    const auto page = co_await client.listHistory(token, HistoryClient::kPageSize, cursor);
    // After the await the list may be gone or superseded; QPointer catches the first case and
    // isCurrent the second. A dropped answer leaves busy and status to the operation or session
    // change that superseded it.
    if (!self || !isCurrent(number, token))
        co_return;
    if (!page) {
        finish(HistoryStatus::LoadFailed);
        co_return;
    }
    // An empty cursor marks a first page: it replaces the items and drops a pending clear
    // confirmation, while a later page is appended after them.
    const bool first = cursor.isEmpty();
    if (first) {
        items_ = page->items;
        clearConfirming_ = false;
    } else {
        items_.append(page->items);
    }
    nextCursor_ = page->nextCursor;
    finish(HistoryStatus::None);
    if (first && storeHistory_ && !items_.isEmpty())
        Q_EMIT refreshed();
}

void HistoryList::deleteItem(const QString &id)
{
    if (token_.isEmpty() || busy_)
        return;
    clearConfirming_ = false;
    const std::uint64_t number = begin(HistoryStatus::Deleting);
    runDelete(number, token_, id);
}

QCoro::Task<> HistoryList::runDelete(std::uint64_t number, QString token, QString id)
{
    QPointer self(this);
    const HistoryClient client = client_;  // lives in this frame, whatever happens to the list
    const auto deleted = co_await client.deleteHistoryItem(token, id);
    if (!self || !isCurrent(number, token))
        co_return;
    if (!deleted) {
        finish(HistoryStatus::DeleteFailed);
        co_return;
    }
    // removeIf drops every item with that id, so a dictation the service sent twice goes in one
    // step.
    items_.removeIf([&id](const HistoryItem &item) { return item.id == id; });
    finish(HistoryStatus::Deleted);
}

void HistoryList::pressClear()
{
    if (token_.isEmpty() || busy_ || items_.isEmpty())
        return;
    // The first press only arms the confirmation and clears the status line; the service is called
    // only by a press made while confirming.
    if (!clearConfirming_) {
        clearConfirming_ = true;
        status_ = HistoryStatus::None;
        Q_EMIT changed();
        return;
    }
    const std::uint64_t number = begin(HistoryStatus::Clearing);
    runClear(number, token_);
}

void HistoryList::cancelClear()
{
    if (std::exchange(clearConfirming_, false))
        Q_EMIT changed();
}

QCoro::Task<> HistoryList::runClear(std::uint64_t number, QString token)
{
    QPointer self(this);
    const HistoryClient client = client_;  // lives in this frame, whatever happens to the list
    const auto cleared = co_await client.clearHistory(token);
    if (!self || !isCurrent(number, token))
        co_return;
    if (!cleared) {
        finish(HistoryStatus::ClearFailed);
        co_return;
    }
    items_.clear();
    nextCursor_.clear();
    clearConfirming_ = false;
    // Set before finish, so the changed signal finish emits already carries the count for the
    // Cleared status text.
    clearedCount_ = *cleared;
    finish(HistoryStatus::Cleared);
}

}  // namespace orvik::ui
