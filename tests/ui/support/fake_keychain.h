#pragma once
// The keychain behind the secure session commands, on a scripted bridge:
// it keeps one item and can be told to refuse reads or writes.

#include "tests/support/fake_bridge.h"

#include <functional>
#include <utility>

namespace orvik::test {

struct FakeKeychain {
    FakeBridge bridge;
    QString item;
    bool refuseWrites = false;
    bool refuseReads = false;
    bool refuseClears = false;
    // Runs while a save is under way, before its answer.
    std::function<void()> duringSave;

    FakeKeychain()
    {
        bridge.on(QStringLiteral("orvik_secure_session_save"), [this](const QJsonObject &args) -> bridge::Result {
            if (duringSave)
                std::exchange(duringSave, nullptr)();
            if (refuseWrites)
                return std::unexpected(QStringLiteral("could not store session in keychain: locked"));
            item = args.value(QLatin1StringView("token")).toString().trimmed();
            return QJsonValue();
        });
        bridge.on(QStringLiteral("orvik_secure_session_load"), [this](const QJsonObject &) -> bridge::Result {
            if (refuseReads)
                return std::unexpected(QStringLiteral("could not read session from keychain: locked"));
            return QJsonValue(item);
        });
        bridge.on(QStringLiteral("orvik_secure_session_clear"), [this](const QJsonObject &) -> bridge::Result {
            if (refuseClears)
                return std::unexpected(QStringLiteral("could not clear session from keychain: locked"));
            item.clear();
            return QJsonValue();
        });
    }
};

}  // namespace orvik::test
