/*
 * Returns deployment values that the build defines as macros; each #error stops compilation when
 * one is missing, so every function below always has its value.
 */
#include "ui/core/base/build_config.h"

#include <QtGlobal>

#ifndef ORVIK_DEFAULT_BACKEND_URL
#error "ORVIK_DEFAULT_BACKEND_URL comes from the CMake cache variable of the same name"
#endif
#ifndef ORVIK_WEB_DASHBOARD_URL
#error "ORVIK_WEB_DASHBOARD_URL comes from the CMake cache variable of the same name"
#endif
#ifndef ORVIK_TELEGRAM_BOT
#error "ORVIK_TELEGRAM_BOT comes from the CMake cache variable of the same name"
#endif
#if !defined(ORVIK_CHANGELOG_URL) || !defined(ORVIK_PRIVACY_POLICY_URL)
#error "ORVIK_CHANGELOG_URL and ORVIK_PRIVACY_POLICY_URL come from the CMake cache variables of the same names"
#endif
#ifndef ORVIK_RELEASE_PAGE_URL
#error "ORVIK_RELEASE_PAGE_URL comes from the CMake cache variable of the same name"
#endif
#if !defined(ORVIK_CRASH_REPORT_DSN) || !defined(ORVIK_ANALYTICS_PROJECT_KEY) || !defined(ORVIK_ANALYTICS_HOST)
#error "The reporting services' addresses come from the CMake cache variables of the same names"
#endif

namespace orvik::ui {

QString defaultBackendUrl()
{
#ifdef ORVIK_DEVELOPER_BUILD
    // Only developer builds read the environment; an empty or whitespace-only value falls back to
    // the built-in URL.
    const QString fromEnvironment = qEnvironmentVariable("ORVIK_BACKEND_URL").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#endif
    return QStringLiteral(ORVIK_DEFAULT_BACKEND_URL);
}

QString changelogUrl()
{
    return QStringLiteral(ORVIK_CHANGELOG_URL);
}

QString privacyPolicyUrl()
{
    return QStringLiteral(ORVIK_PRIVACY_POLICY_URL);
}

QString releasePageUrl(const QString &version)
{
    // Every "{version}" in the template is replaced; a template without it comes back unchanged.
    return QStringLiteral(ORVIK_RELEASE_PAGE_URL).replace(QStringLiteral("{version}"), version);
}

QString webDashboardUrl()
{
    return QStringLiteral(ORVIK_WEB_DASHBOARD_URL);
}

QString telegramBot()
{
    // " @@name " is trimmed to "@@name", loses every leading "@", and returns as "@name"; an empty
    // value gives just "@".
    QString name = QStringLiteral(ORVIK_TELEGRAM_BOT).trimmed();
    while (name.startsWith(u'@'))
        name.remove(0, 1);
    return u'@' + name;
}

QString telegramBotUrl()
{
    // mid(1) drops the "@" that telegramBot always puts in front.
    return QStringLiteral("https://t.me/") + telegramBot().mid(1);
}

QString crashReportDsn()
{
    // Trimmed so a value of only whitespace counts as empty.
    return QStringLiteral(ORVIK_CRASH_REPORT_DSN).trimmed();
}

QString analyticsProjectKey()
{
    return QStringLiteral(ORVIK_ANALYTICS_PROJECT_KEY).trimmed();
}

QString analyticsHost()
{
    return QStringLiteral(ORVIK_ANALYTICS_HOST).trimmed();
}

}  // namespace orvik::ui
