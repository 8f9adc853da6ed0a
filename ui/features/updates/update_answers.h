#pragma once
// How the answers of the native update commands and the install progress
// events read: check results, install phases and progress percentages.

#include "bridge/bridge.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvik::ui {

// Failure details are cut to this many characters.
inline constexpr qsizetype kUpdateDetailLimit = 200;

struct CheckResult {
    enum class Kind { Available, NoUpdate, NoEndpoint, Error };
    Kind kind = Kind::NoUpdate;
    QString version;  // Available only
    QString detail;   // Error only

    static CheckResult available(const QString &version) { return {Kind::Available, version, {}}; }
    static CheckResult error(const QString &detail) { return {Kind::Error, {}, detail.left(kUpdateDetailLimit)}; }
    bool operator==(const CheckResult &) const = default;
};

struct InstallPhase {
    enum class Kind { Idle, Installing, Ready, UpToDate, Error };
    Kind kind = Kind::Idle;
    std::optional<int> percent;  // Installing: 0–100, none while unknown
    QString version;             // Ready
    QString detail;              // Error

    static InstallPhase error(const QString &detail) { return {Kind::Error, {}, {}, detail.left(kUpdateDetailLimit)}; }
    bool operator==(const InstallPhase &) const = default;
};

// The answer of "orvik_check_for_update".
CheckResult readCheckAnswer(const bridge::Result &answer);

// The answer of "orvik_install_update".
InstallPhase readInstallAnswer(const bridge::Result &answer);

// The percentage an "orvik:update-install-progress" payload carries: its
// `percent` rounded and held within 0–100, or none when it has no finite
// number there.
std::optional<int> progressPercent(const QJsonValue &payload);

}  // namespace orvik::ui
