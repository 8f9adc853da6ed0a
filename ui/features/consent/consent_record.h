#pragma once
// The user's answer to the reporting question: whether anonymous usage
// analytics and crash reports may be sent, when that was decided and under
// which version of the privacy terms. Kept as JSON in the local store.

#include "ui/core/base/storage.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvik::ui {

// The version of the privacy terms a decision is recorded under today.
inline constexpr int kConsentPolicyVersion = 1;

struct ConsentRecord {
    bool usageAnalyticsOptedIn = false;
    bool crashReportsOptedIn = false;
    std::optional<QString> decidedAt;  // ISO 8601; nothing when never decided
    double policyVersion = 0;

    bool operator==(const ConsentRecord &) const = default;
};

// The stored record. Anything but a JSON object whose two flags are
// booleans, whose "decidedAt" is null or text and whose "policyVersion" is
// a number reads as the defaults: nothing allowed, never decided.
ConsentRecord parseConsentRecord(const QString &json);
ConsentRecord readConsentRecord(const Storage &storage);
QString serializeConsentRecord(const ConsentRecord &record);

// The record of a decision made now under today's terms.
ConsentRecord decidedConsent(bool usageAnalytics, bool crashReports,
                             const QDateTime &now = QDateTime::currentDateTimeUtc());
void writeConsentRecord(Storage &storage, const ConsentRecord &record);

// Whether the question must be asked: never decided, or decided under older
// terms.
bool consentQuestionDue(const ConsentRecord &record);

// Which group of defaults the consent dialog starts from, told by the
// system time-zone name.
enum class ConsentRegion { Eu, NonEu, Unknown };
ConsentRegion consentRegionForTimeZone(const QString &zoneName);
ConsentRegion systemConsentRegion();

struct ConsentChoices {
    bool usageAnalytics = false;
    bool crashReports = false;
};
// Where the dialog's two switches start. Unknown regions take the EU row.
ConsentChoices defaultConsentChoices(ConsentRegion region);

}  // namespace orvik::ui
