/*
 * Reads and writes the user's app rules as JSON records and creates new rule ids. A rule is kept
 * only if it is an object with non-blank id, label and matchRegex and at least one string in
 * suggest. Otherwise it is dropped without error. String fields are trimmed, and any non-string
 * value counts as absent. toJson writes the same four keys back.
 */
#include "ui/features/catalogue/app_user_rule.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

namespace orvik::ui {
namespace {

QString trimmedText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // Trimming here means a whitespace-only field counts as empty, which the check below rejects.
    return value.isString() ? value.toString().trimmed() : QString();
}

}  // namespace

QString newAppUserRuleId()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString suffix;
    for (int i = 0; i < 5; ++i)
        suffix.append(QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]));
    // Ids look like "rule-<milliseconds since epoch>-<five base-36 characters>". The random suffix
    // separates ids made in the same millisecond.
    return QStringLiteral("rule-%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(suffix);
}

std::optional<AppUserRule> readAppUserRule(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    AppUserRule rule{
        .id = trimmedText(object, QLatin1StringView("id")),
        .label = trimmedText(object, QLatin1StringView("label")),
        .matchRegex = trimmedText(object, QLatin1StringView("matchRegex")),
        .suggest = {},
    };
    // A missing or non-array suggest reads as an empty array. Non-string elements are skipped, and
    // the strings are kept untrimmed.
    for (const QJsonValue &entry : object.value(QLatin1StringView("suggest")).toArray()) {
        if (entry.isString())
            rule.suggest.append(entry.toString());
    }
    if (rule.id.isEmpty() || rule.label.isEmpty() || rule.matchRegex.isEmpty() || rule.suggest.isEmpty())
        return std::nullopt;
    return rule;
}

QJsonObject toJson(const AppUserRule &rule)
{
    return {
        {QStringLiteral("id"), rule.id},
        {QStringLiteral("label"), rule.label},
        {QStringLiteral("matchRegex"), rule.matchRegex},
        {QStringLiteral("suggest"), QJsonArray::fromStringList(rule.suggest)},
    };
}

QList<AppUserRule> readAppUserRules(const QJsonValue &value)
{
    QList<AppUserRule> rules;
    // A non-array value gives an empty list. Rejected elements are skipped, and the kept rules
    // stay in input order.
    for (const QJsonValue &entry : value.toArray()) {
        if (auto rule = readAppUserRule(entry))
            rules.append(std::move(*rule));
    }
    return rules;
}

}  // namespace orvik::ui
