/*
 * Tests the readiness report parser, the rule that blocks a parsed report, the three-way readiness
 * state, and the gate that decides whether dictation may start and what text explains a refusal.
 * Most cases start from goodReport and change one field through with, so each expectation has a
 * single cause. The parser is expected to stop at the first bad field, visiting sections in a
 * fixed order, and to give back a typed report. isReadinessBlocked and readinessState then judge
 * that report. The gate tests fix the order in which missing sign-in, address, readiness and
 * verified token are reported.
 */
#include "tests/support/qt_printers.h"
#include "ui/core/service/readiness.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace orvik::ui;

namespace {

// A production report that passes every rule: quota on with a non-zero window, 30 days of
// retention, durable storage, transcription configured and origins restricted.
QJsonObject goodReport()
{
    return QJsonDocument::fromJson(R"({
        "ok": true, "service": "orvik-backend", "environment": "production",
        "auth": {"device_sessions_required_for_transcribe": true, "legacy_desktop_token_enabled": false,
                 "beta_invite_required": false},
        "providers": {"transcription_configured": true, "transform_configured": false},
        "persistence": {"auth": "sqlite", "history": "sqlite", "settings": "sqlite", "audio_storage": "disabled"},
        "privacy": {"history_retention_days": 30, "raw_audio_storage_enabled": false},
        "quota": {"enabled": true, "max_requests": 100, "window_seconds": 60, "max_tracked_owners": 1000},
        "cors": {"restricted_origins": true}})")
        .object();
}

// Sets `path` ("a" or "a.b") in the report to `value`; an undefined value removes it.
QJsonObject with(QJsonObject report, const QString &path, const QJsonValue &value)
{
    // Only the first two dot-separated parts are used, so a path reaches at most one section deep.
    const QStringList parts = path.split('.');
    if (parts.size() == 1) {
        // remove returns void and insert an iterator, so the insert is cast to void to give both
        // branches of the conditional one type.
        value.isUndefined() ? report.remove(parts[0]) : void(report.insert(parts[0], value));
        return report;
    }
    // A missing or non-object section reads as an empty object, so setting "a.b" there creates the
    // section holding only that field.
    QJsonObject inner = report.value(parts[0]).toObject();
    value.isUndefined() ? inner.remove(parts[1]) : void(inner.insert(parts[1], value));
    // value() gives back a copy, so the changed section must be inserted again to replace the old
    // one in the report.
    report.insert(parts[0], inner);
    return report;
}

TEST(ReadinessReport, ReadsACompleteReport)
{
    const auto report = parseReadinessReport(goodReport());
    ASSERT_TRUE(report) << report.error().toStdString();
    // The snake_case key max_tracked_owners lands in the camelCase field maxTrackedOwners.
    EXPECT_EQ(report->quota.maxTrackedOwners, 1000);
    EXPECT_EQ(report->persistence.audioStorage, QStringLiteral("disabled"));
    EXPECT_FALSE(isReadinessBlocked(*report));
}

TEST(ReadinessReport, NamesTheFirstFault)
{
    // The cases show that types are never coerced: the string "true", the string "60" and a null
    // all fail. Whitespace-only text counts as empty, and -1 and 1.5 both fail the integer rule. A
    // missing field fails with the same text as a wrong type, and every message names the full
    // field path.
    const struct {
        QJsonValue body;
        const char *error;
    } cases[] = {
        {QJsonArray{}, "readiness response must be an object"},
        {with(goodReport(), "ok", "true"), "ok must be a boolean"},
        {with(goodReport(), "service", "  "), "service must be a non-empty string"},
        // Sections are checked in order: auth before a broken cors.
        {with(with(goodReport(), "auth", QJsonValue::Undefined), "cors", 1), "auth must be an object"},
        {with(goodReport(), "auth.legacy_desktop_token_enabled", QJsonValue::Null),
         "auth.legacy_desktop_token_enabled must be a boolean"},
        {with(goodReport(), "providers", QJsonArray{}), "providers must be an object"},
        {with(goodReport(), "persistence.audio_storage", 3), "persistence.audio_storage must be a non-empty string"},
        {with(goodReport(), "privacy.history_retention_days", -1),
         "privacy.history_retention_days must be a non-negative integer"},
        {with(goodReport(), "privacy.history_retention_days", 1.5),
         "privacy.history_retention_days must be a non-negative integer"},
        {with(goodReport(), "quota.window_seconds", "60"), "quota.window_seconds must be a non-negative integer"},
        {with(goodReport(), "cors.restricted_origins", QJsonValue::Undefined),
         "cors.restricted_origins must be a boolean"},
    };
    for (const auto &c : cases) {
        const auto report = parseReadinessReport(c.body);
        // ASSERT stops at the first body that parses, with the expected text as the message.
        ASSERT_FALSE(report) << c.error;
        EXPECT_EQ(report.error(), QString::fromLatin1(c.error));
    }
}

TEST(ReadinessReport, BlockedWhenUnsafe)
{
    // Every case starts from the production report and turns one thing unsafe. Sign-in, provider,
    // cors and retention faults block it; zero days of retention counts as unsafe. " PRODUCTION "
    // still counts as production after trimming and ignoring case. " Memory" history counts as
    // in-memory storage, while disabled audio storage does not block.
    const struct {
        const char *name;
        QJsonObject report;
        bool blocked;
    } cases[] = {
        {"not_ok", with(goodReport(), "ok", false), true},
        {"sessions_optional", with(goodReport(), "auth.device_sessions_required_for_transcribe", false), true},
        {"legacy_token", with(goodReport(), "auth.legacy_desktop_token_enabled", true), true},
        {"no_transcription", with(goodReport(), "providers.transcription_configured", false), true},
        {"open_cors", with(goodReport(), "cors.restricted_origins", false), true},
        {"no_retention", with(goodReport(), "privacy.history_retention_days", 0), true},
        // Durable storage and quota matter only in production, in any spelling.
        {"production_in_memory",
         with(with(goodReport(), "environment", " PRODUCTION "), "persistence.settings", "in-memory"), true},
        {"staging_in_memory", with(with(goodReport(), "environment", "staging"), "persistence.settings", "in-memory"),
         false},
        {"production_memory_history", with(goodReport(), "persistence.history", " Memory"), true},
        {"production_audio_storage_disabled_is_fine", with(goodReport(), "persistence.audio_storage", "disabled"),
         false},
        {"production_quota_off", with(goodReport(), "quota.enabled", false), true},
        {"production_zero_window", with(goodReport(), "quota.window_seconds", 0), true},
        {"staging_quota_off", with(with(goodReport(), "environment", "staging"), "quota.enabled", false), false},
    };
    for (const auto &c : cases) {
        const auto report = parseReadinessReport(c.report);
        // Each report must still parse, so a wrong verdict is never confused with a parse failure.
        ASSERT_TRUE(report) << c.name;
        EXPECT_EQ(isReadinessBlocked(*report), c.blocked) << c.name;
    }
}

TEST(Readiness, StateFollowsTheReportAndTheLastCheck)
{
    const auto good = parseReadinessReport(goodReport());
    // Parses fine but carries ok false, so it is a report that blocks.
    const auto blocked = parseReadinessReport(with(goodReport(), "ok", false));
    EXPECT_EQ(readinessState(std::nullopt, false), ReadinessState::Unknown);
    // A failed last check wins over anything known: it makes the state Failed with or without a
    // report.
    EXPECT_EQ(readinessState(std::nullopt, true), ReadinessState::Failed);
    EXPECT_EQ(readinessState(*good, false), ReadinessState::Ready);
    EXPECT_EQ(readinessState(*good, true), ReadinessState::Failed);
    // A blocking report is Failed even when the last check itself succeeded.
    EXPECT_EQ(readinessState(*blocked, false), ReadinessState::Failed);
}

TEST(Readiness, TheGateOpensForAVerifiedSessionAtAReadyService)
{
    // sessionToken " tok " counts as the verified "tok", so the two tokens are compared after
    // trimming.
    const DictationGate open{.signedIn = true,
                             .backendUrl = "https://orvik.example",
                             .readiness = ReadinessState::Ready,
                             .sessionToken = " tok ",
                             .verifiedToken = "tok"};
    EXPECT_TRUE(mayDictate(open));
    // An open gate has no text at all, as opposed to an empty one.
    EXPECT_EQ(blockingText(open), std::nullopt);
}

TEST(Readiness, AClosedGateSaysWhatToDoFirst)
{
    // The cases fix the order of the checks: sign-in before the address, the address
    // (whitespace-only counts as missing) before readiness, and readiness before the token.
    // Unknown readiness and Failed readiness have different texts. A blank or changed session
    // token both ask for verification.
    const struct {
        DictationGate gate;
        const char *text;
    } cases[] = {
        {{.signedIn = false, .backendUrl = "", .readiness = ReadinessState::Failed},
         "Log in or verify this device before recording. Orvik sends audio only after a device session is active."},
        {{.signedIn = true, .backendUrl = "  ", .readiness = ReadinessState::Failed},
         "Enter a backend URL before recording."},
        {{.signedIn = true, .backendUrl = "https://x", .readiness = ReadinessState::Failed},
         "Backend readiness failed. Fix backend readiness, then run the check again before recording."},
        {{.signedIn = true,
          .backendUrl = "https://x",
          .readiness = ReadinessState::Unknown,
          .sessionToken = "t",
          .verifiedToken = "t"},
         "Check backend readiness before recording."},
        {{.signedIn = true,
          .backendUrl = "https://x",
          .readiness = ReadinessState::Ready,
          .sessionToken = "  ",
          .verifiedToken = ""},
         "Verify the current device session token before recording."},
        {{.signedIn = true,
          .backendUrl = "https://x",
          .readiness = ReadinessState::Ready,
          .sessionToken = "new",
          .verifiedToken = "old"},
         "Verify the current device session token before recording."},
    };
    for (const auto &c : cases) {
        // A closed gate always refuses dictation, and its text names the first condition not met.
        EXPECT_FALSE(mayDictate(c.gate)) << c.text;
        EXPECT_EQ(blockingText(c.gate), QString::fromUtf8(c.text));
    }
}

}  // namespace
