/*
 * Keeps the session token in one keychain entry, opened afresh for each save, load or clear, and
 * exposes these three operations as bridge commands. A missing item is not an error: loading it
 * yields the empty text, and clearing it succeeds.
 */
#include "src/service/session_store.h"

#include "src/lib/app_identity.h"
#include "src/lib/command_dispatcher.h"

namespace orvik::native {
namespace {

constexpr char kAccount[] = "session";

// Every operation opens the entry through here, with the bundle identifier as the service and
// kAccount as the account, and the store's error text is given a prefix.
std::expected<std::unique_ptr<platform::SecretEntry>, QString> open_entry(platform::SecretStore &store)
{
    auto entry = store.open(QString::fromLatin1(kBundleIdentifier), QString::fromLatin1(kAccount));
    if (!entry)
        return std::unexpected(QStringLiteral("could not open keychain entry: ") + entry.error());
    return entry;
}

}  // namespace

std::expected<void, QString> secure_session_save(platform::SecretStore &store, const QString &token)
{
    // Surrounding white space is dropped before storing, so a token made only of blanks counts as
    // empty.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty())
        return secure_session_clear(store);  // saving nothing signs the device out
    auto entry = open_entry(store);
    if (!entry)
        return std::unexpected(entry.error());
    if (auto stored = (*entry)->set_password(trimmed); !stored)
        return std::unexpected(QStringLiteral("could not store session in keychain: ") + stored.error());
    return {};
}

std::expected<QString, QString> secure_session_load(platform::SecretStore &store)
{
    auto entry = open_entry(store);
    if (!entry)
        return std::unexpected(entry.error());
    auto token = (*entry)->get_password();
    if (token)
        return *token;
    // A missing item means no one is signed in, so it is returned as the empty text rather than an
    // error; any other store error is reported.
    if (token.error().kind == platform::SecretError::Kind::Missing)
        return QString();
    return std::unexpected(QStringLiteral("could not read session from keychain: ") + token.error().description);
}

std::expected<void, QString> secure_session_clear(platform::SecretStore &store)
{
    auto entry = open_entry(store);
    if (!entry)
        return std::unexpected(entry.error());
    auto deleted = (*entry)->delete_item();
    // Clearing an absent item succeeds, so signing out can be repeated.
    if (deleted || deleted.error().kind == platform::SecretError::Kind::Missing)
        return {};
    return std::unexpected(QStringLiteral("could not clear session from keychain: ") + deleted.error().description);
}

void register_session_commands(CommandDispatcher &dispatcher, std::shared_ptr<platform::SecretStore> store)
{
    // One after another, in the order asked: a sign-out's clear must not be
    // overtaken by the save of the session it ends.
    using enum Placement;
    // The save command reads the "token" argument and answers null on success; the load command
    // answers the token, or an empty string when none is stored.
    dispatcher.register_command(
        "orvik_secure_session_save",
        [store](const CommandArgs &args) -> bridge::Result {
            if (auto saved = secure_session_save(*store, args.string("token")); !saved)
                return std::unexpected(saved.error());
            return QJsonValue(QJsonValue::Null);
        },
        BlockingInOrder);
    dispatcher.register_command(
        "orvik_secure_session_load",
        [store](const CommandArgs &) -> bridge::Result {
            auto token = secure_session_load(*store);
            if (!token)
                return std::unexpected(token.error());
            return QJsonValue(*token);
        },
        BlockingInOrder);
    dispatcher.register_command(
        "orvik_secure_session_clear",
        [store](const CommandArgs &) -> bridge::Result {
            if (auto cleared = secure_session_clear(*store); !cleared)
                return std::unexpected(cleared.error());
            return QJsonValue(QJsonValue::Null);
        },
        BlockingInOrder);
}

}  // namespace orvik::native
