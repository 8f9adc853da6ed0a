/*
 * Holds the session token in a shared State and mirrors it to the keychain through bridge commands
 * when a bridge exists. Saving an empty token sends the clear command, and clear is just a save of
 * an empty string. Each coroutine copies the shared pointer first, so State outlives the store
 * while a call is suspended.
 */
#include "ui/core/account/session_token_store.h"

#include "ui/core/service/bridge_call.h"

namespace orvik::ui {
SessionTokenStore::SessionTokenStore(bridge::Bridge *bridge, Report report)
    : state_(std::make_shared<State>(State{bridge, std::move(report), QString()}))
{
}

QCoro::Task<QString> SessionTokenStore::load()
{
    const std::shared_ptr<State> state = state_;
    // Returned through a copy: g++ 12 moves from a member named in co_return,
    // which would empty the memory copy.
    QString token;
    if (!state->bridge) {
        token = state->memory;
        co_return token;
    }
    const QString command = QStringLiteral("orvik_secure_session_load");
    const bridge::Result result = co_await invokeCommand(*state->bridge, command);
    if (!result) {
        if (state->report)
            state->report(KeychainOperation::Load, false);
        token = state->memory;
        co_return token;
    }
    if (state->report)
        state->report(KeychainOperation::Load, true);
    // A successful load replaces the memory copy even when the answer is not a string, which
    // leaves an empty token.
    state->memory = result->isString() ? result->toString().trimmed() : QString();
    token = state->memory;
    co_return token;
}

QCoro::Task<bool> SessionTokenStore::save(QString token)
{
    const std::shared_ptr<State> state = state_;
    // Memory is updated before the keychain call, so memoryToken shows the new value even if the
    // keychain then refuses it.
    state->memory = token.trimmed();
    if (!state->bridge)
        co_return true;
    // Saving nothing removes the stored session.
    const bool empty = state->memory.isEmpty();
    const QString command =
        empty ? QStringLiteral("orvik_secure_session_clear") : QStringLiteral("orvik_secure_session_save");
    QJsonObject args;
    if (!empty)
        args.insert(QStringLiteral("token"), state->memory);
    const bridge::Result result = co_await invokeCommand(*state->bridge, command, args);
    if (state->report)
        state->report(KeychainOperation::Save, result.has_value());
    co_return result.has_value();
}

QCoro::Task<bool> SessionTokenStore::clear()
{
    co_return co_await save(QString());
}

}  // namespace orvik::ui
