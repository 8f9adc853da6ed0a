#include "ui/core/account/account_usage.h"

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

QString minutesText(const i18n::Translator &texts, const QString &key, std::optional<qint64> used, qint64 quota)
{
    QString text = i18n::fillTemplate(texts.t(key), u"{quota}"_s, QString::number(quota));
    return used ? i18n::fillTemplate(text, u"{used}"_s, QString::number(*used)) : text;
}

}  // namespace

std::optional<AccountUsage> accountUsageFromJson(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const QJsonValue quota = object.value("quota_seconds"_L1);
    const QJsonValue month = object.value("used_seconds_this_month"_L1);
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

QString usageCardLabel(const std::optional<AccountUsage> &usage, bool loading, const i18n::Translator &texts)
{
    if (loading || !usage)
        return {};
    if (usage->quotaSeconds == 0)
        return texts.t(u"app.usage.unlimited"_s);
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return minutesText(texts, u"app.usage.per_day"_s, std::nullopt, quota);
    return minutesText(texts, u"app.usage.today"_s, minutes(*usage->usedSecondsToday), quota);
}

std::optional<UsageRoomText> usageRoomText(const std::optional<AccountUsage> &usage, bool loading,
                                           const i18n::Translator &texts)
{
    if (loading)
        return UsageRoomText{texts.t(u"app.usage.room_loading"_s), std::nullopt};
    if (!usage)
        return std::nullopt;
    if (usage->quotaSeconds == 0)
        return UsageRoomText{texts.t(u"app.usage.room_unlimited"_s), std::nullopt};
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return UsageRoomText{minutesText(texts, u"app.usage.room_per_day"_s, std::nullopt, quota), std::nullopt};
    const double today = *usage->usedSecondsToday;
    const int percent = static_cast<int>(std::min<double>(100, std::floor(100 * today / usage->quotaSeconds + 0.5)));
    return UsageRoomText{minutesText(texts, u"app.usage.room_today"_s, minutes(today), quota), percent};
}

}  // namespace orvik::ui
