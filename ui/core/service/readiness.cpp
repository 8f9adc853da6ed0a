/*
 * Reads the service's readiness JSON member by member, stopping at the first wrong or missing
 * member with a message that names its path, such as "auth.beta_invite_required must be a
 * boolean". isReadinessBlocked then applies the policy, readinessState folds the report and the
 * last check's outcome into one state, and blockingText weighs that state with sign-in, the
 * backend URL and the verified token before a dictation may start.
 */
#include "ui/core/service/readiness.h"

#include "ui/i18n/translator.h"

#include <QJsonObject>

#include <cmath>

namespace orvik::ui {
namespace {

// Walks one object of the report, stopping at the first fault.
class Reader {
public:
    // The prefix is the section name and a dot, or empty at the top level, so each fault names the
    // member's full path.
    Reader(const QJsonObject &object, QString prefix) : object_(object), prefix_(std::move(prefix)) {}

    // On a fault the message is recorded and `out` keeps its previous value.
    bool boolean(const char *name, bool &out)
    {
        const QJsonValue value = member(name);
        if (!value.isBool())
            return fault(name, "a boolean");
        out = value.toBool();
        return true;
    }

    // A string made only of blanks counts as missing; an accepted one is stored untrimmed.
    bool text(const char *name, QString &out)
    {
        const QJsonValue value = member(name);
        if (!value.isString() || value.toString().trimmed().isEmpty())
            return fault(name, "a non-empty string");
        out = value.toString();
        return true;
    }

    // Only a whole, finite, non-negative number up to 9e15 is accepted, which stays below 2^53,
    // where a double still holds every integer exactly, so the cast loses nothing: 3.0 is
    // accepted, while 3.5 and -1 are refused.
    bool count(const char *name, std::int64_t &out)
    {
        const QJsonValue value = member(name);
        const double number = value.toDouble(-1);
        if (!value.isDouble() || !std::isfinite(number) || number < 0 || std::floor(number) != number ||
            number > 9.0e15)
            return fault(name, "a non-negative integer");
        out = static_cast<std::int64_t>(number);
        return true;
    }

    const QString &error() const { return error_; }

private:
    QJsonValue member(const char *name) const { return object_.value(QLatin1StringView(name)); }

    // Each fault overwrites the previous one; the && chains stop at the first, so only that one is
    // ever recorded.
    bool fault(const char *name, const char *what)
    {
        error_ = QStringLiteral("%1%2 must be %3").arg(prefix_, QLatin1StringView(name), QLatin1StringView(what));
        return false;
    }

    QJsonObject object_;
    QString prefix_;
    QString error_;
};

// A section that is missing or not an object gives "<name> must be an object", with no prefix.
std::expected<QJsonObject, QString> section(const QJsonObject &body, const char *name)
{
    const QJsonValue value = body.value(QLatin1StringView(name));
    if (!value.isObject())
        return std::unexpected(QStringLiteral("%1 must be an object").arg(QLatin1StringView(name)));
    return value.toObject();
}

// Only memory, in-memory and disabled, in any case and with blanks trimmed, count as non-durable;
// any other value, including an empty one, counts as durable.
bool isDurable(const QString &persistence)
{
    const QString value = persistence.trimmed().toLower();
    return value != QLatin1StringView("memory") && value != QLatin1StringView("in-memory") &&
           value != QLatin1StringView("disabled");
}

}  // namespace

std::expected<ReadinessReport, QString> parseReadinessReport(const QJsonValue &body)
{
    if (!body.isObject())
        return std::unexpected(QStringLiteral("readiness response must be an object"));
    const QJsonObject root = body.toObject();
    ReadinessReport report;

    // Top-level members are read before any section, so a bad "ok" is reported ahead of a missing
    // section.
    Reader top(root, {});
    if (!top.boolean("ok", report.ok) || !top.text("service", report.service) ||
        !top.text("environment", report.environment))
        return std::unexpected(top.error());

    // Each section in turn: its presence first, then its members in order.
    const auto check = [&](const char *name, auto &&readMembers) -> std::optional<QString> {
        // A section that is absent or not an object fails before any of its members are read.
        auto object = section(root, name);
        if (!object)
            return object.error();
        Reader reader(*object, QLatin1StringView(name) + QLatin1Char('.'));
        if (!readMembers(reader))
            return reader.error();
        return std::nullopt;
    };
    // Runs the sections in a fixed order (auth, providers, persistence, privacy, quota, cors) and
    // returns the first fault.
    const std::optional<QString> fault = [&]() -> std::optional<QString> {
        if (auto e = check("auth", [&](Reader &r) {
                return r.boolean("device_sessions_required_for_transcribe",
                                 report.auth.deviceSessionsRequiredForTranscribe) &&
                       r.boolean("legacy_desktop_token_enabled", report.auth.legacyDesktopTokenEnabled) &&
                       r.boolean("beta_invite_required", report.auth.betaInviteRequired);
            }))
            return e;
        if (auto e = check("providers", [&](Reader &r) {
                return r.boolean("transcription_configured", report.providers.transcriptionConfigured) &&
                       r.boolean("transform_configured", report.providers.transformConfigured);
            }))
            return e;
        if (auto e = check("persistence", [&](Reader &r) {
                return r.text("auth", report.persistence.auth) && r.text("history", report.persistence.history) &&
                       r.text("settings", report.persistence.settings) &&
                       r.text("audio_storage", report.persistence.audioStorage);
            }))
            return e;
        if (auto e = check("privacy", [&](Reader &r) {
                return r.count("history_retention_days", report.privacy.historyRetentionDays) &&
                       r.boolean("raw_audio_storage_enabled", report.privacy.rawAudioStorageEnabled);
            }))
            return e;
        if (auto e = check("quota", [&](Reader &r) {
                return r.boolean("enabled", report.quota.enabled) &&
                       r.count("max_requests", report.quota.maxRequests) &&
                       r.count("window_seconds", report.quota.windowSeconds) &&
                       r.count("max_tracked_owners", report.quota.maxTrackedOwners);
            }))
            return e;
        // The last section's result is the lambda's answer, whether fault or nothing.
        return check("cors", [&](Reader &r) { return r.boolean("restricted_origins", report.cors.restrictedOrigins); });
    }();
    if (fault)
        return std::unexpected(*fault);
    // Members are written into the report as they are read, but a partly filled report is never
    // returned.
    return report;
}

// Only the named fields are judged: betaInviteRequired, transformConfigured, audioStorage and
// rawAudioStorageEnabled are never consulted. The first group applies in every environment.
bool isReadinessBlocked(const ReadinessReport &report)
{
    if (!report.ok || !report.auth.deviceSessionsRequiredForTranscribe || report.auth.legacyDesktopTokenEnabled ||
        !report.providers.transcriptionConfigured || !report.cors.restrictedOrigins ||
        report.privacy.historyRetentionDays < 1)
        return true;
    // Only "production", after trimming and ignoring case, adds the storage and quota checks; any
    // other environment name passes without them.
    const bool production = report.environment.trimmed().toLower() == QLatin1StringView("production");
    if (!production)
        return false;
    if (!isDurable(report.persistence.auth) || !isDurable(report.persistence.history) ||
        !isDurable(report.persistence.settings))
        return true;
    // An enabled quota still blocks when any limit is zero, for example maxRequests 0.
    return !report.quota.enabled || report.quota.maxRequests < 1 || report.quota.windowSeconds < 1 ||
           report.quota.maxTrackedOwners < 1;
}

QString readinessStateName(ReadinessState state)
{
    switch (state) {
    case ReadinessState::Ready: return QStringLiteral("ready");
    case ReadinessState::Failed: return QStringLiteral("failed");
    case ReadinessState::Unknown: return QStringLiteral("unknown");
    }
    // Reached only for a value outside the enum's three cases.
    return {};
}

ReadinessState readinessState(const std::optional<ReadinessReport> &report, bool lastCheckFailed)
{
    // A failed last check wins even over an earlier good report; a report that is present but
    // blocked also gives Failed.
    if (lastCheckFailed || (report && isReadinessBlocked(*report)))
        return ReadinessState::Failed;
    if (!report)
        return ReadinessState::Unknown;
    return ReadinessState::Ready;
}

bool mayDictate(const DictationGate &gate)
{
    return !blockingText(gate).has_value();
}

// The first reason that applies is returned, so an unsigned user hears about sign-in before the
// URL or readiness. An Unknown readiness blocks just as Failed does, with its own message. The
// current token is trimmed and must then equal the verified one exactly.
std::optional<QString> blockingText(const DictationGate &gate)
{
    if (!gate.signedIn)
        return i18n::englishText(QStringLiteral("error.gate.sign_in"));
    if (gate.backendUrl.trimmed().isEmpty())
        return i18n::englishText(QStringLiteral("error.gate.backend_url"));
    if (gate.readiness == ReadinessState::Failed)
        return i18n::englishText(QStringLiteral("error.gate.readiness_failed"));
    if (gate.readiness != ReadinessState::Ready)
        return i18n::englishText(QStringLiteral("error.gate.readiness_unknown"));
    const QString token = gate.sessionToken.trimmed();
    if (token.isEmpty() || token != gate.verifiedToken)
        return i18n::englishText(QStringLiteral("error.gate.verify_token"));
    return std::nullopt;
}

}  // namespace orvik::ui
