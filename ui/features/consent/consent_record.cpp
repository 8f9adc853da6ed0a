/*
 * Reads and writes the consent record as compact JSON in the local store and stamps new decisions
 * with a UTC time and today's terms version. consentQuestionDue compares a record against that
 * version, and the time-zone helpers choose which default switch settings the dialog starts from.
 * Any stored text that fails the shape check reads as the default record.
 */
#include "ui/features/consent/consent_record.h"

#include "ui/core/base/storage_keys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <array>

namespace orvik::ui {

ConsentRecord parseConsentRecord(const QString &json)
{
    // Text that is not valid JSON gives a null document, which fails the object check and returns
    // the defaults.
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonValue analytics = object.value(QLatin1StringView("usageAnalyticsOptedIn"));
    const QJsonValue crashes = object.value(QLatin1StringView("crashReportsOptedIn"));
    const QJsonValue decidedAt = object.value(QLatin1StringView("decidedAt"));
    // The version is read as any JSON number; a version stored as text, such as "1", fails the
    // check.
    const QJsonValue policy = object.value(QLatin1StringView("policyVersion"));
    // A missing "decidedAt" is undefined, which is neither null nor text.
    if (!analytics.isBool() || !crashes.isBool() || !(decidedAt.isNull() || decidedAt.isString()) || !policy.isDouble())
        return {};
    ConsentRecord record;
    record.usageAnalyticsOptedIn = analytics.toBool();
    record.crashReportsOptedIn = crashes.toBool();
    if (decidedAt.isString())
        record.decidedAt = decidedAt.toString();
    // A fractional stored version is kept as it is: 0.5 reads back as 0.5, which is below 1 and
    // makes the question due.
    record.policyVersion = policy.toDouble();
    return record;
}

ConsentRecord readConsentRecord(const Storage &storage)
{
    // A missing key becomes empty text, which is not a JSON object, so it reads as never decided.
    return parseConsentRecord(storage.getItem(keys::kConsent).value_or(QString()));
}

QString serializeConsentRecord(const ConsentRecord &record)
{
    QJsonObject object{
        {QStringLiteral("usageAnalyticsOptedIn"), record.usageAnalyticsOptedIn},
        {QStringLiteral("crashReportsOptedIn"), record.crashReportsOptedIn},
        {QStringLiteral("decidedAt"), record.decidedAt ? QJsonValue(*record.decidedAt) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("policyVersion"), record.policyVersion},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

ConsentRecord decidedConsent(bool usageAnalytics, bool crashReports, const QDateTime &now)
{
    // The time is converted to UTC before formatting, so records made in different local zones
    // compare in the same form.
    return {usageAnalytics, crashReports, now.toUTC().toString(Qt::ISODateWithMs), double(kConsentPolicyVersion)};
}

void writeConsentRecord(Storage &storage, const ConsentRecord &record)
{
    storage.setItem(keys::kConsent, serializeConsentRecord(record));
}

bool consentQuestionDue(const ConsentRecord &record)
{
    // A record stored under a higher version than today's is not due; only a missing time or an
    // older version asks again.
    return !record.decidedAt || record.policyVersion < kConsentPolicyVersion;
}

ConsentRegion consentRegionForTimeZone(const QString &zoneName)
{
    // Only blank or empty names give Unknown; every other name gives one of the two regions.
    const QString zone = zoneName.trimmed();
    if (zone.isEmpty())
        return ConsentRegion::Unknown;
    // European zones of countries outside the EU's rules.
    static constexpr std::array<QLatin1StringView, 15> kOutside{
        QLatin1StringView("Europe/Moscow"),     QLatin1StringView("Europe/Kaliningrad"),
        QLatin1StringView("Europe/Samara"),     QLatin1StringView("Europe/Volgograd"),
        QLatin1StringView("Europe/Saratov"),    QLatin1StringView("Europe/Ulyanovsk"),
        QLatin1StringView("Europe/Astrakhan"),  QLatin1StringView("Europe/Kirov"),
        QLatin1StringView("Europe/Simferopol"), QLatin1StringView("Europe/Istanbul"),
        QLatin1StringView("Europe/Minsk"),      QLatin1StringView("Europe/Kiev"),
        QLatin1StringView("Europe/Kyiv"),       QLatin1StringView("Europe/Uzhgorod"),
        QLatin1StringView("Europe/Zaporozhye"),
    };
    static constexpr std::array<QLatin1StringView, 5> kAtlanticInside{
        QLatin1StringView("Atlantic/Azores"),    QLatin1StringView("Atlantic/Canary"),
        QLatin1StringView("Atlantic/Faroe"),     QLatin1StringView("Atlantic/Madeira"),
        QLatin1StringView("Atlantic/Reykjavik"),
    };
    // Checked first because every one of these names also starts with "Europe/" and would
    // otherwise count as EU.
    if (std::ranges::find(kOutside, zone) != kOutside.end())
        return ConsentRegion::NonEu;
    if (zone.startsWith(QLatin1StringView("Europe/")) ||
        std::ranges::find(kAtlanticInside, zone) != kAtlanticInside.end())
        return ConsentRegion::Eu;
    // Anything else, including names not recognised at all, counts as outside the EU.
    return ConsentRegion::NonEu;
}

ConsentRegion systemConsentRegion()
{
    // The system zone id is taken as UTF-8 bytes; an empty id gives Unknown.
    return consentRegionForTimeZone(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
}

ConsentChoices defaultConsentChoices(ConsentRegion region)
{
    // Both rows start with everything off; the rows stay apart so that one
    // region's defaults can change without touching the other's.
    switch (region) {
    case ConsentRegion::Eu:
    case ConsentRegion::Unknown: return {.usageAnalytics = false, .crashReports = false};
    case ConsentRegion::NonEu: return {.usageAnalytics = false, .crashReports = false};
    }
    // Reached only for a value outside the three enumerators, and gives both switches off.
    return {};
}

}  // namespace orvik::ui
