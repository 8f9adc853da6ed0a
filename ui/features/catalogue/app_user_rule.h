#pragma once
// A user's own app rule: a pattern over the window's identifiers and title,
// and the rewrite to suggest there.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

struct AppUserRule {
    QString id;
    QString label;       // shown as "Because you're in {label}"
    QString matchRegex;  // always compiled case-insensitively
    QStringList suggest;

    bool operator==(const AppUserRule &) const = default;
};

// A fresh id: "rule-", the current time in epoch milliseconds, "-" and five
// random base-36 characters.
QString newAppUserRuleId();

// Reads one stored rule; nothing when it is not a usable rule (blank id,
// label or pattern, or no text entry in `suggest`). Texts are trimmed and
// non-text suggestions dropped.
std::optional<AppUserRule> readAppUserRule(const QJsonValue &value);
QJsonObject toJson(const AppUserRule &rule);

// Reads a stored list of rules, keeping the usable ones in order.
QList<AppUserRule> readAppUserRules(const QJsonValue &value);

}  // namespace orvik::ui
