#pragma once
// The session token in the system keychain: one item, service
// "com.orvik.desktop", account "session". The token is opaque here and never
// appears in a log or an error text.

#include "src/platform/secret_store.h"

#include <QString>

#include <expected>
#include <memory>

namespace orvik::native {

class CommandDispatcher;

std::expected<void, QString> secure_session_save(platform::SecretStore &store, const QString &token);
// The stored token, or the empty text when none is stored.
std::expected<QString, QString> secure_session_load(platform::SecretStore &store);
std::expected<void, QString> secure_session_clear(platform::SecretStore &store);

// The keychain may block on an unlock prompt, so the commands run on the
// blocking pool, synchronous for their caller as ever.
void register_session_commands(CommandDispatcher &dispatcher,
                               std::shared_ptr<platform::SecretStore> store = platform::make_system_secret_store());

}  // namespace orvik::native
