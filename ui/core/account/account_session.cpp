/*
 * Runs the account's sign-in flows as coroutines that each await the service client or the token
 * store and then re-check, after every await, that the object still exists and that their number
 * from the auth request counter is still the latest. restore(), signIn(), the confirmation checks
 * and signOut() all change the same shared state (token, user, pending confirmation, devices, busy
 * flag), and a flow that was overtaken leaves that state to the newer one. A separate counter
 * guards the usage fetch that each token change starts, and the pending serial guards the
 * confirmation poll. Keychain results come back through onKeychainReport, and a keychain that
 * comes up late triggers a second restore.
 */
#include "ui/core/account/account_session.h"

#include "bridge/event_table.h"
#include "ui/core/account/account_texts.h"
#include "ui/core/base/build_config.h"
#include "ui/core/service/error_text.h"
#include "ui/core/service/service_base_url.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <utility>

namespace orvik::ui {
// client_ reads options_.platformText after options_ has been moved in, which works only because
// options_ is declared before client_ in the header; the store's callback holds a QPointer so that
// a report arriving after destruction is dropped.
AccountSession::AccountSession(QNetworkAccessManager &network, bridge::Bridge *bridge, QString backendUrl,
                               AccountSessionOptions options, QObject *parent)
    : QObject(parent), network_(network), bridge_(bridge), options_(std::move(options)),
      client_(network, std::move(backendUrl), options_.platformText),
      store_(bridge,
             [self = QPointer<AccountSession>(this)](KeychainOperation operation, bool succeeded) {
                 // A null pointer here means the session was destroyed while the store was still
                 // working.
                 if (self)
                     self->onKeychainReport(operation, succeeded);
             }),
      pollTimer_(options_.timers()), deviceName_(QString::fromUtf8(kDefaultDeviceName))
{
    // Without a bridge no listener is registered, so keychainListener_ stays empty and the
    // destructor skips unlisten.
    if (bridge_)
        keychainListener_ = bridge_->listen(QString::fromLatin1(bridge::events::kKeychainAvailable),
                                            [this](const QJsonValue &) { keychainCameUp(); });
}

AccountSession::~AccountSession()
{
    // The poll callback captures this, so the timer must not fire once destruction has begun.
    pollTimer_->stop();
    if (bridge_ && keychainListener_)
        bridge_->unlisten(*keychainListener_);
}

// At login the keyring may start after Orvik: a start-up that could not read
// the saved session reads it again once the keychain is there, instead of
// leaving a signed-in user looking signed out.
void AccountSession::keychainCameUp()
{
    // A second read is only worth starting when the first load failed and no signed-in state,
    // running flow or pending confirmation would be overtaken by the new request number.
    if (!keychainLoadFailed_ || signedIn() || busy_ || pending_)
        return;
    log(QStringLiteral("auth: the keychain is available now; reading the saved session again"));
    runRestore(startRequest());
}

// The number must equal the latest auth request; an empty or blank token skips the token test, and
// any other token must also match the current session token after trimming.
bool AccountSession::isCurrent(std::uint64_t number, const QString &token) const
{
    const QString named = token.trimmed();
    return number == authRequest_ && (named.isEmpty() || named == sessionToken_);
}

// ---------------------------------------------------------------- form

void AccountSession::setEmail(const QString &email)
{
    // assign emits changed() only when the value really differs, so repeated identical form edits
    // cause no redraw.
    assign(email_, email);
}

void AccountSession::setDeviceName(const QString &name)
{
    assign(deviceName_, name);
}

void AccountSession::setInviteCode(const QString &code)
{
    assign(inviteCode_, code);
}

// ---------------------------------------------------------------- state helpers

void AccountSession::setBusy(bool busy)
{
    assign(busy_, busy);
}

void AccountSession::setAuthMessage(const QString &message)
{
    assign(authMessage_, message);
}

// Setting the same trimmed token returns early, so no usage fetch is repeated; any real change
// drops the old figures and bumps usageRequest_, so a fetch for the previous token is ignored when
// it lands.
void AccountSession::setSessionToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    if (trimmed == sessionToken_)
        return;
    sessionToken_ = trimmed;
    // A new token brings its own usage figures.
    const std::uint64_t number = ++usageRequest_;
    usage_.reset();
    usageLoading_ = !sessionToken_.isEmpty();
    Q_EMIT sessionTokenChanged(sessionToken_);
    Q_EMIT usageChanged();
    if (!sessionToken_.isEmpty())
        fetchUsage(number, sessionToken_);
}

// Runs without being awaited; its result counts only while both its usage number and its token are
// still the latest.
QCoro::Task<> AccountSession::fetchUsage(std::uint64_t number, QString token)
{
    QPointer<AccountSession> self(this);
    // The coroutine works on a local copy, so it does not read client_ across the await, while
    // setBackendUrlByHand may reassign client_ in the meantime.
    AccountClient client = client_;
    const AccountClient::MeAnswer answer = co_await client.fetchMe(token);
    if (!self || number != usageRequest_ || token != sessionToken_)
        co_return;
    usage_ = answer.usage;
    usageLoading_ = false;
    Q_EMIT usageChanged();
}

// Bumping the serial makes any check started for the previous confirmation give up; polling
// restarts only when a new confirmation is set.
void AccountSession::setPending(std::optional<PendingConfirmation> pending)
{
    pending_ = std::move(pending);
    ++pendingSerial_;
    pollTimer_->stop();
    if (pending_)
        schedulePoll();
    Q_EMIT changed();
}

// The verified token is read back from sessionToken_, so it is the trimmed form; callers emit
// sessionEstablished themselves once their other steps are done.
void AccountSession::establish(const QString &token, const AuthContext &context, QList<DeviceRecord> devices)
{
    setSessionToken(token);
    verifiedToken_ = sessionToken_;
    user_ = context;
    devices_ = std::move(devices);
    inviteCode_.clear();
    savedSessionUnchecked_ = false;
    Q_EMIT changed();
}

// sessionEnded goes out before the token is cleared, so its listeners still see the ending token;
// the keychain and the auth request counter are left alone, and callers handle them where needed.
void AccountSession::clearSessionState()
{
    pollTimer_->stop();
    Q_EMIT sessionEnded();
    setSessionToken({});
    verifiedToken_.clear();
    user_.reset();
    pending_.reset();
    ++pendingSerial_;
    devices_.clear();
    busy_ = false;
    savedSessionUnchecked_ = false;
    Q_EMIT changed();
}

// A failure is reported every time it happens, but changed() goes out only when one of the two
// flags actually flips; a successful save clears the load flag too.
void AccountSession::onKeychainReport(KeychainOperation operation, bool succeeded)
{
    const bool saveFailed = keychainSaveFailed_;
    const bool loadFailed = keychainLoadFailed_;
    if (operation == KeychainOperation::Save) {
        if (succeeded) {
            keychainSaveFailed_ = false;
            keychainLoadFailed_ = false;
        } else {
            keychainSaveFailed_ = true;
            Q_EMIT keychainFailureReported({QStringLiteral("keychain_session_save_failed"), QStringLiteral("auth"),
                                            QStringLiteral("secure session token save failed"),
                                            QStringLiteral("sessionTokenStorage.save")});
        }
    } else if (succeeded) {
        keychainLoadFailed_ = false;
    } else {
        keychainLoadFailed_ = true;
        Q_EMIT keychainFailureReported({QStringLiteral("keychain_session_load_failed"), QStringLiteral("auth"),
                                        QStringLiteral("secure session token load failed"),
                                        QStringLiteral("sessionTokenStorage.load")});
    }
    if (saveFailed != keychainSaveFailed_ || loadFailed != keychainLoadFailed_)
        Q_EMIT changed();
}

// Example: sign-in A saves token a, restore B starts meanwhile and ends signed out; A wakes with a
// stale number and clears the store instead of leaving a there.
QCoro::Task<bool> AccountSession::persistToken(std::uint64_t number, QString token)
{
    if (!isCurrent(number))
        co_return false;
    QPointer<AccountSession> self(this);
    co_await store_.save(token);
    if (!self)
        co_return false;
    if (isCurrent(number))
        co_return true;
    // Overtaken while saving: the store must hold what is current now.
    if (sessionToken_.isEmpty())
        co_await store_.clear();
    else
        co_await store_.save(sessionToken_);
    co_return false;
}

// ---------------------------------------------------------------- restore

void AccountSession::restore()
{
    runRestore(startRequest());
}

namespace {

// Whether the service answered that the session is no longer valid, as
// opposed to not answering at all.
bool refusedSession(const QString &error)
{
    // Any error text without " failed: " is treated as the service refusing the session; one
    // containing it as the service not being reached.
    return !error.contains(QStringLiteral(" failed: "));
}

}  // namespace

// restoreFinished is emitted on every path where the object still exists, including an empty store
// and an overtaken flow.
QCoro::Task<> AccountSession::runRestore(std::uint64_t number)
{
    QPointer<AccountSession> self(this);
    const QString token = co_await store_.load();
    if (!self)
        co_return;
    if (token.isEmpty() || !isCurrent(number)) {
        // std::exchange clears the flag and yields its old value, so changed() goes out only when
        // a previous unchecked state is being dropped.
        if (token.isEmpty() && isCurrent(number) && std::exchange(savedSessionUnchecked_, false))
            Q_EMIT changed();
        Q_EMIT restoreFinished();
        co_return;
    }
    setBusy(true);
    log(QStringLiteral("auth: restoring saved session"));
    AccountClient client = client_;
    auto context = co_await client.verifySession(token);
    if (!self)
        co_return;
    // Devices are asked for only while the flow is current; the number cannot become current again
    // later, so the empty default error is never read below.
    std::expected<QList<DeviceRecord>, QString> devices = std::unexpected(QString());
    if (context && isCurrent(number)) {
        devices = co_await client.listDevices(token);
        if (!self)
            co_return;
    }
    // An overtaken flow leaves busy alone, since the newer flow owns it.
    if (isCurrent(number)) {
        if (context && devices) {
            establish(token, *context, std::move(*devices));
            log(QStringLiteral("auth: restored session for %1").arg(context->user.email));
            Q_EMIT sessionEstablished(sessionToken_);
        } else if (const QString error = !context ? context.error() : devices.error(); !refusedSession(error)) {
            // The service could not be asked (offline, not started yet):
            // the saved session stays for the next start.
            clearSessionState();
            // Set after clearSessionState, which resets it; the token stays in the store for the
            // next restore.
            savedSessionUnchecked_ = true;
            Q_EMIT changed();
            log(QStringLiteral("auth: saved session not checked: ") + error);
        } else {
            // The clear is not awaited; its outcome reaches onKeychainReport through the store.
            store_.clear();
            clearSessionState();
            log(QStringLiteral("auth: saved session could not be restored"));
            setAuthMessage(i18n::englishText(QStringLiteral("account.message.restore_expired")));
        }
        setBusy(false);
    }
    Q_EMIT restoreFinished();
}

// ---------------------------------------------------------------- sign in

void AccountSession::signIn()
{
    runSignIn(startRequest());
}

// The form fields are copied before the await, so edits made while the request runs do not mix
// into this attempt.
QCoro::Task<> AccountSession::runSignIn(std::uint64_t number)
{
    QPointer<AccountSession> self(this);
    setBusy(true);
    setAuthMessage({});
    log(QStringLiteral("auth: registering device"));
    AccountClient client = client_;
    const QString email = email_;
    const QString deviceName = deviceName_;
    const QString inviteCode = inviteCode_;
    auto registration = co_await client.registerDevice(email, deviceName, inviteCode);
    if (!self || !isCurrent(number))
        co_return;

    if (!registration) {
        const QString text = errorText(UiError{QString(), registration.error()}, ErrorKind::Auth);
        log(QStringLiteral("auth: login failed: %1").arg(text));
        setAuthMessage(text);
    } else if (const auto *waiting = std::get_if<VerificationRequired>(&*registration)) {
        // The pending token is not saved to the keychain until runConfirm confirms it.
        setPending(PendingConfirmation{waiting->email, waiting->sessionToken});
        log(QStringLiteral("auth: waiting for device confirmation for %1").arg(waiting->email));
        setAuthMessage(checkEmailMessage(waiting->email));
    } else {
        const SignedIn signedIn = std::get<SignedIn>(*registration);
        // The token is saved before the state changes, so an overtaken flow stops here without
        // touching the signed-in state.
        const bool kept = co_await persistToken(number, signedIn.sessionToken);
        if (!self || !kept)
            co_return;
        // Devices start empty and are filled after the list request; a failed list leaves an empty
        // list rather than failing the sign-in.
        establish(signedIn.sessionToken, signedIn.context, {});
        setAuthMessage({});
        auto devices = co_await client.listDevices(signedIn.sessionToken);
        // Also requires the session token to still be the one just signed in with.
        if (!self || !isCurrent(number, signedIn.sessionToken))
            co_return;
        devices_ = devices ? std::move(*devices) : QList<DeviceRecord>();
        log(QStringLiteral("auth: signed in as %1").arg(signedIn.context.user.email));
        Q_EMIT sessionEstablished(sessionToken_);
        Q_EMIT changed();
    }
    // Reached after an error, a pending confirmation or a success; the early returns above leave
    // busy to whichever flow overtook this one.
    setBusy(false);
}

// ---------------------------------------------------------------- confirmation

void AccountSession::schedulePoll()
{
    // Each poll stops the timer before checking, and the next one is scheduled only after the
    // check ends and only if the same confirmation is still pending, so checks never overlap.
    const std::uint64_t serial = pendingSerial_;
    pollTimer_->start(options_.confirmationPollMs, [this, serial] {
        pollTimer_->stop();
        // The coroutine lambda takes its values as parameters, which are copied into the coroutine
        // frame, because captures of this temporary lambda would not outlive its first suspension.
        [](QPointer<AccountSession> self, std::uint64_t serial) -> QCoro::Task<> {
            co_await self->checkConfirmation(serial);
            // The next check comes a full interval after this one finished.
            if (self && self->pending_ && serial == self->pendingSerial_)
                self->schedulePoll();
        }(QPointer<AccountSession>(this), serial);
    });
}

// Only an answer marked accepted leads to runConfirm; the result is true only when that run
// cleared the pending confirmation.
QCoro::Task<bool> AccountSession::checkConfirmation(std::uint64_t pendingSerial)
{
    QPointer<AccountSession> self(this);
    if (!pending_ || pendingSerial != pendingSerial_)
        co_return false;
    const QString token = pending_->sessionToken;
    AccountClient client = client_;
    const AccountClient::MeAnswer answer = co_await client.fetchMe(token);
    if (!self || !answer.accepted || !pending_ || pendingSerial != pendingSerial_)
        co_return false;
    co_await runConfirm(token);
    co_return self && !pending_;
}

// Takes its own request number, overtaking a running restore or sign-in; a failed verification
// keeps the confirmation pending, so polling carries on.
QCoro::Task<> AccountSession::runConfirm(QString token)
{
    QPointer<AccountSession> self(this);
    const std::uint64_t number = startRequest();
    setBusy(true);
    log(QStringLiteral("auth: confirming device"));
    AccountClient client = client_;
    auto context = co_await client.verifySession(token);
    if (!self || !isCurrent(number))
        co_return;
    if (!context) {
        log(QStringLiteral("auth: confirmation still pending: %1").arg(context.error()));
        setBusy(false);
        co_return;
    }
    auto devices = co_await client.listDevices(token);
    if (!self || !isCurrent(number))
        co_return;
    const bool kept = co_await persistToken(number, token);
    if (!self || !kept)
        co_return;
    // The pending confirmation is dropped and the serial bumped before establish, so a poll
    // already scheduled stops at its serial test.
    pending_.reset();
    ++pendingSerial_;
    pollTimer_->stop();
    establish(token, *context, devices ? std::move(*devices) : QList<DeviceRecord>());
    log(QStringLiteral("auth: device confirmed for %1").arg(context->user.email));
    Q_EMIT sessionEstablished(sessionToken_);
    setBusy(false);
}

// busy_ is also true while runConfirm is running, so a second press during a confirmation does
// nothing.
void AccountSession::checkAgain()
{
    if (!pending_ || busy_ || recording_)
        return;
    log(QStringLiteral("auth: checking device confirmation"));
    [](QPointer<AccountSession> self, std::uint64_t serial) -> QCoro::Task<> {
        const bool confirmed = co_await self->checkConfirmation(serial);
        if (self && !confirmed && self->pending_ && serial == self->pendingSerial_)
            self->log(QStringLiteral("auth: still waiting for confirmation for %1").arg(self->pending_->email));
    }(QPointer<AccountSession>(this), pendingSerial_);
}

void AccountSession::useDifferentEmail()
{
    // Invalidating first stops a confirmation already in flight from signing in after the user has
    // cancelled.
    invalidateRequests();
    setPending(std::nullopt);
    setBusy(false);
    log(QStringLiteral("auth: pending device confirmation cancelled"));
}

// ---------------------------------------------------------------- sign out

void AccountSession::signOut()
{
    // The token is read before invalidating, because the revoke needs it even after the state is
    // cleared.
    if (busy_ || recording_)
        return;
    const QString token = sessionToken_;
    invalidateRequests();
    runSignOut(startRequest(), token);
}

// Whether the revoke succeeds or fails, the local session is cleared once the keychain clear
// returns.
QCoro::Task<> AccountSession::runSignOut(std::uint64_t number, QString token)
{
    QPointer<AccountSession> self(this);
    setBusy(true);
    log(QStringLiteral("auth: revoking session"));
    AccountClient client = client_;
    const auto revoked = co_await client.revokeSession(token);
    if (!self || !isCurrent(number))
        co_return;
    if (revoked) {
        log(QStringLiteral("auth: session revoked"));
        setAuthMessage({});
    } else {
        log(QStringLiteral("auth: logout failed: %1").arg(revoked.error()));
        setAuthMessage(i18n::englishText(QStringLiteral("account.message.remote_sign_out_failed")));
    }
    // Signed out only once the keychain no longer holds the session; a
    // keychain that refuses is reported like a failed save.
    const bool cleared = co_await store_.clear();
    if (!self)
        co_return;
    if (!cleared)
        log(QStringLiteral("auth: the keychain kept the session after sign-out"));
    clearSessionState();
}

// The result reaches onKeychainReport, which clears the warning flags on success.
void AccountSession::retryKeychainSave()
{
    if (busy_ || recording_)
        return;
    store_.save(sessionToken_);
}

// ---------------------------------------------------------------- developer options

void AccountSession::setBackendUrlByHand(const QString &backendUrl)
{
    // Ordinary builds ignore this, and so does setting the same URL again.
    if (!developerBuild() || backendUrl == client_.backendUrl())
        return;
    // The comparison must use the old URL before client_ is replaced.
    const bool sameService = sameServiceAddress(backendUrl, client_.backendUrl());
    client_ = AccountClient(network_, backendUrl, options_.platformText);
    if (sameService) {
        // Polling starts afresh against the new address.
        if (pending_) {
            pollTimer_->stop();
            schedulePoll();
        }
        Q_EMIT backendUrlChanged(backendUrl);
        return;
    }
    // Another service cannot know this token, so flows, keychain and local state are all dropped.
    invalidateRequests();
    store_.clear();
    clearSessionState();
    setAuthMessage({});
    log(QStringLiteral("auth: developer backend changed; local session cleared"));
    Q_EMIT backendUrlChanged(backendUrl);
}

// A differing token clears the signed-in state inline without calling clearSessionState, so
// savedSessionUnchecked_ is kept and the token goes straight to the new value; the keychain is not
// touched.
void AccountSession::setSessionTokenByHand(const QString &token)
{
    if (!developerBuild())
        return;
    const QString trimmed = token.trimmed();
    if (trimmed != verifiedToken_) {
        // A flow still running would otherwise put its own token back.
        invalidateRequests();
        pollTimer_->stop();
        Q_EMIT sessionEnded();
        verifiedToken_.clear();
        user_.reset();
        pending_.reset();
        ++pendingSerial_;
        devices_.clear();
        busy_ = false;
        log(QStringLiteral("auth: developer session token changed"));
    }
    // A changed token starts a usage fetch for the new value through setSessionToken.
    setSessionToken(trimmed);
    Q_EMIT changed();
}

}  // namespace orvik::ui
