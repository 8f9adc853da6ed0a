#pragma once
// The History the main window holds: the loaded pages of kept dictations,
// the cursor to older ones, and the operations on them (refresh, load older,
// delete one, clear all in two presses).
//
// Every operation takes the next number of one counter and sets busy; its
// outcome is applied only while no later operation has started and the
// session is still the one it started with. A new session, or none, also
// advances the counter, so an answer for a signed-out user is dropped.

#include "ui/features/history/history_client.h"

#include <QObject>

#include <cstdint>

namespace orvik::ui {

// The status line under the list; its text is the view's (by key).
enum class HistoryStatus {
    None,
    Refreshing,    // "Refreshing dictations…"
    LoadingOlder,  // "Loading older dictations…"
    Deleting,      // "Deleting dictation…"
    Deleted,       // "Dictation deleted."
    Clearing,      // "Clearing saved dictations from History…"
    Cleared,       // "Cleared {count} saved dictation(s) from History. …"
    LoadFailed,    // "Couldn't load History. Check your connection and try again."
    DeleteFailed,  // "Couldn't delete this dictation. Check your connection and try again."
    ClearFailed,   // "Couldn't clear History. Check your connection and try again."
};

class HistoryList : public QObject {
    Q_OBJECT
public:
    HistoryList(QNetworkAccessManager &network, QString backendUrl, QObject *parent = nullptr);

    // ---- state
    const QList<HistoryItem> &items() const { return items_; }
    const QString &nextCursor() const { return nextCursor_; }
    bool hasOlder() const { return !nextCursor_.isEmpty(); }
    bool busy() const { return busy_; }
    HistoryStatus status() const { return status_; }
    // How many the last clear removed (with HistoryStatus::Cleared).
    int clearedCount() const { return clearedCount_; }
    // The first press of the clear button is waiting for the second.
    bool clearConfirming() const { return clearConfirming_; }
    bool signedIn() const { return !token_.isEmpty(); }
    bool storeHistory() const { return storeHistory_; }

    // ---- inputs
    void setBackendUrl(const QString &backendUrl) { client_.setBackendUrl(backendUrl); }
    // Signed in, restored or confirmed with `token`, or signed out (empty):
    // a different session empties the list and drops answers under way.
    void setSession(const QString &token);
    // Switching History off keeps what is loaded; the view shows it as off.
    void setStoreHistory(bool on);

    // ---- operations
    // The first page again; nothing without History on and a session.
    void refresh();
    // The page after the cursor, appended; nothing without a cursor, with
    // History off, signed out or while busy.
    void loadOlder();
    // Removes one dictation from the service, then from the list.
    void deleteItem(const QString &id);
    // The clear button: the first press asks for confirmation, the second
    // clears everything on the service. Needs a session, a loaded item and
    // not busy.
    void pressClear();
    // "Cancel" or Escape in the actions menu.
    void cancelClear();

Q_SIGNALS:
    void changed();
    // A refresh brought a first page with at least one item while History
    // is on: the main window matches its current dictation against it.
    void refreshed();

private:
    std::uint64_t begin(HistoryStatus status);
    bool isCurrent(std::uint64_t number, const QString &token) const { return number == operation_ && token == token_; }
    void finish(HistoryStatus status);
    QCoro::Task<> runList(std::uint64_t number, QString token, QString cursor);
    QCoro::Task<> runDelete(std::uint64_t number, QString token, QString id);
    QCoro::Task<> runClear(std::uint64_t number, QString token);

    HistoryClient client_;
    QList<HistoryItem> items_;
    QString nextCursor_;
    QString token_;
    bool storeHistory_ = false;
    bool busy_ = false;
    bool clearConfirming_ = false;
    HistoryStatus status_ = HistoryStatus::None;
    int clearedCount_ = 0;
    std::uint64_t operation_ = 0;
};

}  // namespace orvik::ui
