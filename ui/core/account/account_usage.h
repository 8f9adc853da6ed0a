#pragma once
// The account's dictation minutes (GET /api/me) and how they read on the
// main card and in the Account room.

#include "ui/i18n/translator.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvik::ui {

struct AccountUsage {
    std::optional<QString> plan;
    double quotaSeconds = 0;  // 0: unlimited
    double usedSecondsThisMonth = 0;
    std::optional<double> usedSecondsToday;

    bool operator==(const AccountUsage &) const = default;
};

// The usage of an answer whose quota_seconds and used_seconds_this_month are
// numbers; nothing for any other answer.
std::optional<AccountUsage> accountUsageFromJson(const QJsonValue &answer);

// The plan's name for people: split at "_" and "-", each part capitalised,
// joined by spaces ("pro_annual" → "Pro Annual"); empty without a plan.
QString planLabel(const std::optional<QString> &plan);

// The main card's label: "Unlimited", "<q> min a day" or "<u> of <q> min
// today" (in the interface language); empty while loading or without usage.
QString usageCardLabel(const std::optional<AccountUsage> &usage, bool loading, const i18n::Translator &texts);

// The Account room: "Loading usage...", "Unlimited usage", "Up to <q> min a
// day", or "<u> min used of <q> min today" with the bar's fill in percent.
struct UsageRoomText {
    QString text;
    std::optional<int> barPercent;  // only with today's figure

    bool operator==(const UsageRoomText &) const = default;
};
std::optional<UsageRoomText> usageRoomText(const std::optional<AccountUsage> &usage, bool loading,
                                           const i18n::Translator &texts);

}  // namespace orvik::ui
