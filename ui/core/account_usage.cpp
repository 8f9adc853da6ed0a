/*
 * Reads the account's usage answer and turns it into the short texts shown on the usage card and
 * in the room, with all amounts in whole minutes.
 */
#include "ui/core/account_usage.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace orvik::ui {

using namespace Qt::StringLiterals;

namespace {

// Whole minutes, rounded half up like the web client's Math.round.
qint64 minutes(double seconds)
{
    return static_cast<qint64>(std::floor(seconds / 60.0 + 0.5));
}

}  // namespace

std::optional<AccountUsage> accountUsageFromJson(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const QJsonValue quota = object.value("quota_seconds"_L1);
    const QJsonValue month = object.value("used_seconds_this_month"_L1);
    // Both the quota and the monthly use must be JSON numbers; plan and today's use are optional
    // and stay unset when missing or of another type.
    if (!quota.isDouble() || !month.isDouble())
        return std::nullopt;
    AccountUsage usage;
    usage.quotaSeconds = quota.toDouble();
    usage.usedSecondsThisMonth = month.toDouble();
    if (const QJsonValue plan = object.value("plan"_L1); plan.isString())
        usage.plan = plan.toString();
    if (const QJsonValue today = object.value("used_seconds_today"_L1); today.isDouble())
        usage.usedSecondsToday = today.toDouble();
    return usage;
}

QString usageCardLabel(const std::optional<AccountUsage> &usage, bool loading)
{
    if (loading || !usage)
        return {};
    // A zero quota is shown as unlimited, before any use figures are looked at.
    if (usage->quotaSeconds == 0)
        return u"Unlimited"_s;
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return u"%1 min a day"_s.arg(quota);
    return u"%1 of %2 min today"_s.arg(minutes(*usage->usedSecondsToday)).arg(quota);
}

std::optional<UsageRoomText> usageRoomText(const std::optional<AccountUsage> &usage, bool loading)
{
    // Loading takes precedence over any stale usage value, unlike usageCardLabel, which shows
    // nothing while loading.
    if (loading)
        return UsageRoomText{u"Loading usage..."_s, std::nullopt};
    if (!usage)
        return std::nullopt;
    if (usage->quotaSeconds == 0)
        return UsageRoomText{u"Unlimited usage"_s, std::nullopt};
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return UsageRoomText{u"Up to %1 min a day"_s.arg(quota), std::nullopt};
    const double today = *usage->usedSecondsToday;
    // Example: a quota of 1800 s with 900 s used gives "15 min used of 30 min today" and 50
    // percent; 2000 s used gives 111, which is capped at 100.
    const int percent = static_cast<int>(std::min<double>(100, std::floor(100 * today / usage->quotaSeconds + 0.5)));
    return UsageRoomText{u"%1 min used of %2 min today"_s.arg(minutes(today)).arg(quota), percent};
}

}  // namespace orvik::ui
