#pragma once
// The main window's account state and its flows: restoring the saved session
// at start-up, signing in by e-mail, waiting for the device confirmation,
// signing out, the usage figures and the keychain warnings.
//
// Flows overlap (a restore still running when the user signs in, a
// confirmation check racing "Check again"): each one takes a number from one
// auth request counter, and a step is applied only while its number is still
// the latest, so the newest flow wins.

#include "ui/core/account/account_client.h"
#include "ui/core/account/session_token_store.h"
#include "ui/core/base/clock.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace orvik::ui {

struct PendingConfirmation {
    QString email;
    QString sessionToken;

    bool operator==(const PendingConfirmation &) const = default;
};

// What goes to the crash reporter when the keychain fails.
struct KeychainFailure {
    QString breadcrumb;  // "keychain_session_save_failed", "keychain_session_load_failed"
    QString category;    // "auth"
    QString error;       // "secure session token save failed", ...
    QString source;      // "sessionTokenStorage.save", ...
};

struct AccountSessionOptions {
    IntervalTimerFactory timers = makeQtIntervalTimer;
    int confirmationPollMs = 3500;
    QString platformText = systemPlatformText();
};

class AccountSession : public QObject {
    Q_OBJECT
public:
    // `bridge` may be null: the token then lives in memory only.
    AccountSession(QNetworkAccessManager &network, bridge::Bridge *bridge, QString backendUrl,
                   AccountSessionOptions options = {}, QObject *parent = nullptr);
    ~AccountSession() override;

    // ---- state
    const std::optional<AuthContext> &user() const { return user_; }
    bool signedIn() const { return user_.has_value() && !sessionToken_.isEmpty(); }
    const QString &sessionToken() const { return sessionToken_; }
    // The token last confirmed by the service.
    const QString &verifiedToken() const { return verifiedToken_; }
    const std::optional<PendingConfirmation> &pendingConfirmation() const { return pending_; }
    const QList<DeviceRecord> &devices() const { return devices_; }
    bool busy() const { return busy_; }
    // The text under the sign-in form or confirmation panel; empty for none.
    const QString &authMessage() const { return authMessage_; }
    const std::optional<AccountUsage> &usage() const { return usage_; }
    bool usageLoading() const { return usageLoading_; }
    bool keychainSaveFailed() const { return keychainSaveFailed_; }
    bool keychainLoadFailed() const { return keychainLoadFailed_; }
    const QString &backendUrl() const { return client_.backendUrl(); }
    // A saved session is kept, but the service could not be asked about it
    // (offline, or not started yet); restore() asks again.
    bool savedSessionUnchecked() const { return savedSessionUnchecked_; }

    // ---- the sign-in form
    const QString &email() const { return email_; }
    const QString &deviceName() const { return deviceName_; }
    const QString &inviteCode() const { return inviteCode_; }
    void setEmail(const QString &email);
    void setDeviceName(const QString &name);
    void setInviteCode(const QString &code);

    // While recording, "Check again", "Sign out" and "Try saving again" do nothing.
    void setRecording(bool recording) { recording_ = recording; }

    // ---- flows
    // Start-up: loads the saved token and verifies it; restoreFinished() at the end.
    void restore();
    // "Send me the link".
    void signIn();
    // "Check again" on the confirmation panel.
    void checkAgain();
    // "Use a different email": back to the sign-in form.
    void useDifferentEmail();
    // "Sign out": revokes the session and signs this device out in any case.
    void signOut();
    // "Try saving again" under the keychain warning.
    void retryKeychainSave();

    // ---- developer builds only (no effect in ordinary builds)
    // A base URL naming another service ends the session here.
    void setBackendUrlByHand(const QString &backendUrl);
    // A token that differs from the verified one drops the signed-in state.
    void setSessionTokenByHand(const QString &token);

Q_SIGNALS:
    // Any of the state above changed.
    void changed();
    void sessionTokenChanged(const QString &token);
    void usageChanged();
    // A line for the diagnostic log.
    void logged(const QString &line);
    // Signed in, confirmed or restored: start the settings load and the
    // History load for this token.
    void sessionEstablished(const QString &token);
    // Signed out, restore failed, or the developer options replaced the
    // session: cancel settings loads, stop the settings sync, cancel History
    // requests and clear History and the sync notice.
    void sessionEnded();
    // The start-up restore is over, whatever its outcome.
    void restoreFinished();
    void keychainFailureReported(const orvik::ui::KeychainFailure &failure);
    // The base URL was changed by hand: check readiness against it and give
    // it to the other service clients.
    void backendUrlChanged(const QString &backendUrl);

private:
    std::uint64_t startRequest() { return ++authRequest_; }
    void invalidateRequests() { ++authRequest_; }
    bool isCurrent(std::uint64_t number, const QString &token = {}) const;

    QCoro::Task<> runRestore(std::uint64_t number);
    QCoro::Task<> runSignIn(std::uint64_t number);
    QCoro::Task<> runConfirm(QString token);
    QCoro::Task<> runSignOut(std::uint64_t number, QString token);
    // Keeps a new token in the store while the flow is current; false when
    // the flow was overtaken, which then stops.
    QCoro::Task<bool> persistToken(std::uint64_t number, QString token);
    // One confirmation check; true when it confirmed the device.
    QCoro::Task<bool> checkConfirmation(std::uint64_t pendingSerial);
    QCoro::Task<> fetchUsage(std::uint64_t number, QString token);

    void schedulePoll();
    void setPending(std::optional<PendingConfirmation> pending);
    void setSessionToken(const QString &token);
    void establish(const QString &token, const AuthContext &context, QList<DeviceRecord> devices);
    void clearSessionState();
    void setBusy(bool busy);
    void setAuthMessage(const QString &message);
    // Stores `value` and tells the views, when it differs.
    template <typename T> void assign(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }
    void log(const QString &line) { Q_EMIT logged(line); }
    void onKeychainReport(KeychainOperation operation, bool succeeded);

    void keychainCameUp();

    QNetworkAccessManager &network_;
    bridge::Bridge *bridge_;
    std::optional<bridge::ListenerId> keychainListener_;
    AccountSessionOptions options_;
    AccountClient client_;
    SessionTokenStore store_;
    std::unique_ptr<IntervalTimer> pollTimer_;

    std::uint64_t authRequest_ = 0;
    std::uint64_t usageRequest_ = 0;
    // Counts pending confirmations, so a check knows whether the one it was
    // made for is still the one waiting.
    std::uint64_t pendingSerial_ = 0;

    std::optional<AuthContext> user_;
    QString sessionToken_;
    QString verifiedToken_;
    std::optional<PendingConfirmation> pending_;
    QList<DeviceRecord> devices_;
    bool busy_ = false;
    bool recording_ = false;
    QString authMessage_;
    std::optional<AccountUsage> usage_;
    bool usageLoading_ = false;
    bool keychainSaveFailed_ = false;
    bool keychainLoadFailed_ = false;
    bool savedSessionUnchecked_ = false;
    QString email_;
    QString deviceName_;
    QString inviteCode_;
};

}  // namespace orvik::ui
