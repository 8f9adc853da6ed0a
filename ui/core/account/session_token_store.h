#pragma once
// Keeps the session token in memory and, when there is a native layer, in
// the system keychain through its secure session commands. The token is
// never written to local storage.

#include "bridge/bridge.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace orvik::ui {

enum class KeychainOperation { Load, Save };

class SessionTokenStore {
public:
    // Told whether each keychain load and save worked.
    using Report = std::function<void(KeychainOperation operation, bool succeeded)>;

    // `bridge` may be null (no native layer): the token then lives in memory
    // only. The bridge must outlive the store.
    explicit SessionTokenStore(bridge::Bridge *bridge, Report report = {});

    // The keychain's token (trimmed; empty when none is stored), or the memory
    // copy when the keychain cannot be read.
    QCoro::Task<QString> load();
    // Keeps the trimmed token; an empty one clears the keychain item instead.
    // True when the keychain took it (always true without a keychain).
    QCoro::Task<bool> save(QString token);
    // Forgets the token and removes the keychain item. A keychain that
    // refuses is reported as a failed save (the item still holds a session)
    // and answers false.
    QCoro::Task<bool> clear();

    const QString &memoryToken() const { return state_->memory; }
    bool hasKeychain() const { return state_->bridge != nullptr; }

private:
    // Shared with running calls, which may finish after the store is gone.
    struct State {
        bridge::Bridge *bridge = nullptr;
        Report report;
        QString memory;
    };
    std::shared_ptr<State> state_;
};

}  // namespace orvik::ui
