#pragma once
// Deployment values fixed when the client is built.

#include <QString>

namespace orvik::ui {

// The dictation service's base URL used when the user has not set one.
// Developer builds let the environment variable ORVIK_BACKEND_URL replace it.
QString defaultBackendUrl();

// The product's release notes and privacy policy pages (the CMake cache
// variables ORVIK_CHANGELOG_URL and ORVIK_PRIVACY_POLICY_URL).
QString changelogUrl();
QString privacyPolicyUrl();
// The page of one release (the CMake cache variable ORVIK_RELEASE_PAGE_URL,
// with "{version}" standing for the version).
QString releasePageUrl(const QString &version);

// The account's page on the service's web site (the CMake cache variable
// ORVIK_WEB_DASHBOARD_URL).
QString webDashboardUrl();

// The Telegram bot that links the account, by its handle ("@name", from the
// CMake cache variable ORVIK_TELEGRAM_BOT; an "@" is put in front when the
// value lacks one), and its address in Telegram ("https://t.me/name").
QString telegramBot();
QString telegramBotUrl();

// The outside reporting services (the CMake cache variables
// ORVIK_CRASH_REPORT_DSN, ORVIK_ANALYTICS_PROJECT_KEY and
// ORVIK_ANALYTICS_HOST), trimmed. Empty when the build has none: that
// service is then never started.
QString crashReportDsn();
QString analyticsProjectKey();
QString analyticsHost();

}  // namespace orvik::ui

namespace orvik::ui {

// Developer builds (the CMake option ORVIK_DEVELOPER_BUILD) offer the
// developer options: the base URL and session token edited by hand.
constexpr bool developerBuild()
{
#ifdef ORVIK_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

}  // namespace orvik::ui
