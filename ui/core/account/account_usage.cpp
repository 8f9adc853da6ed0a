/*
 * Reads usage figures from a service answer and turns them into the main card's label and the
 * Account room's text and bar. Seconds are rounded to whole minutes before they reach the
 * translated templates, and a quota of zero counts as unlimited throughout. Today's figure is
 * optional and selects between the per-day and today variants.
 */
#include "ui/core/account/account_usage.h"

#include <QRegularExpression>

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace orvik::ui {
namespace {

// Whole minutes, rounded half up like the web client's Math.round.
qint64 minutes(double seconds)
{
    // Example: 90 s gives floor(1.5 + 0.5) = 2; 89 s gives floor(1.98) = 1.
    return static_cast<qint64>(std::floor(seconds / 60.0 + 0.5));
}

QString minutesText(const i18n::Translator &texts, const QString &key, std::optional<qint64> used, qint64 quota)
{
    QString text = i18n::fillTemplate(texts.t(key), QStringLiteral("{quota}"), QString::number(quota));
    return used ? i18n::fillTemplate(text, QStringLiteral("{used}"), QString::number(*used)) : text;
}

}  // namespace

std::optional<AccountUsage> accountUsageFromJson(const QJsonValue &answer)
{
    const QJsonObject object = answer.toObject();
    const QJsonValue quota = object.value(QLatin1StringView("quota_seconds"));
    const QJsonValue month = object.value(QLatin1StringView("used_seconds_this_month"));
    // Both required fields must be JSON numbers; plan and today's seconds are optional and are
    // skipped when of the wrong type.
    if (!quota.isDouble() || !month.isDouble())
        return std::nullopt;
    AccountUsage usage;
    usage.quotaSeconds = quota.toDouble();
    usage.usedSecondsThisMonth = month.toDouble();
    if (const QJsonValue plan = object.value(QLatin1StringView("plan")); plan.isString())
        usage.plan = plan.toString();
    if (const QJsonValue today = object.value(QLatin1StringView("used_seconds_today")); today.isDouble())
        usage.usedSecondsToday = today.toDouble();
    return usage;
}

QString usageCardLabel(const std::optional<AccountUsage> &usage, bool loading, const i18n::Translator &texts)
{
    if (loading || !usage)
        return {};
    // Unlimited is tested before any minutes are computed, so the zero quota never reaches a
    // division.
    if (usage->quotaSeconds == 0)
        return texts.t(QStringLiteral("app.usage.unlimited"));
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return minutesText(texts, QStringLiteral("app.usage.per_day"), std::nullopt, quota);
    return minutesText(texts, QStringLiteral("app.usage.today"), minutes(*usage->usedSecondsToday), quota);
}

std::optional<UsageRoomText> usageRoomText(const std::optional<AccountUsage> &usage, bool loading,
                                           const i18n::Translator &texts)
{
    if (loading)
        return UsageRoomText{texts.t(QStringLiteral("app.usage.room_loading")), std::nullopt};
    if (!usage)
        return std::nullopt;
    if (usage->quotaSeconds == 0)
        return UsageRoomText{texts.t(QStringLiteral("app.usage.room_unlimited")), std::nullopt};
    const qint64 quota = minutes(usage->quotaSeconds);
    if (!usage->usedSecondsToday)
        return UsageRoomText{minutesText(texts, QStringLiteral("app.usage.room_per_day"), std::nullopt, quota),
                             std::nullopt};
    const double today = *usage->usedSecondsToday;
    // Example: 1800 s of a 3600 s quota gives 50; 5400 s would give 150, capped at 100.
    const int percent = static_cast<int>(std::min<double>(100, std::floor(100 * today / usage->quotaSeconds + 0.5)));
    return UsageRoomText{minutesText(texts, QStringLiteral("app.usage.room_today"), minutes(today), quota), percent};
}

QString planLabel(const std::optional<QString> &plan)
{
    if (!plan)
        return {};
    QStringList words;
    // SkipEmptyParts guarantees part[0] exists; only the first letter is upper-cased, so "a__b"
    // gives "A B".
    for (QString part : plan->split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts)) {
        part[0] = part[0].toUpper();
        words << part;
    }
    return words.join(u' ');
}

}  // namespace orvik::ui
