#pragma once
// The service's readiness report, whether it allows dictation, and the gate
// that decides whether a dictation may start at all.

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace orvik::ui {

struct ReadinessReport {
    bool ok = false;
    QString service;
    QString environment;
    struct {
        bool deviceSessionsRequiredForTranscribe = false;
        bool legacyDesktopTokenEnabled = false;
        bool betaInviteRequired = false;
    } auth;
    struct {
        bool transcriptionConfigured = false;
        bool transformConfigured = false;
    } providers;
    struct {
        QString auth;
        QString history;
        QString settings;
        QString audioStorage;
    } persistence;
    struct {
        std::int64_t historyRetentionDays = 0;
        bool rawAudioStorageEnabled = false;
    } privacy;
    struct {
        bool enabled = false;
        std::int64_t maxRequests = 0;
        std::int64_t windowSeconds = 0;
        std::int64_t maxTrackedOwners = 0;
    } quota;
    struct {
        bool restrictedOrigins = false;
    } cors;
};

// Reads the body of GET /ready. Every member must be there with its type;
// the first fault gives "<member> must be an object", "<path> must be a
// boolean", "<path> must be a non-empty string" or "<path> must be a
// non-negative integer".
std::expected<ReadinessReport, QString> parseReadinessReport(const QJsonValue &body);

// True when the service is not fit to receive dictations: not ok, weak
// authentication, no transcription provider, open CORS, no history
// retention, and in production also non-durable storage or no quota.
bool isReadinessBlocked(const ReadinessReport &report);

enum class ReadinessState { Ready, Failed, Unknown };

QString readinessStateName(ReadinessState state);  // "ready", "failed", "unknown"

// "failed" when the last check failed or its report is blocked, "unknown"
// while there is no report, else "ready".
ReadinessState readinessState(const std::optional<ReadinessReport> &report, bool lastCheckFailed);

// What the dictation gate looks at.
struct DictationGate {
    bool signedIn = false;  // a signed-in user context exists
    QString backendUrl;
    ReadinessState readiness = ReadinessState::Unknown;
    QString sessionToken;   // the current token
    QString verifiedToken;  // the token verified at sign-in or restore
};

bool mayDictate(const DictationGate &gate);

// Why dictation may not start (the first reason that applies), or nothing
// when it may.
std::optional<QString> blockingText(const DictationGate &gate);

}  // namespace orvik::ui
