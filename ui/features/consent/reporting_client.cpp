/*
 * Routes usage events to the analytics client and breadcrumbs and errors to the crash-report
 * client, each owned here and null while not running. startReporting restarts the two clients
 * separately. It emits enabledChanged only when the pair as a whole went from running to idle or
 * back. Each start helper does one of three things: it drops its client when consent is off or the
 * configuration is blank, keeps a running client whose configuration matches, or replaces it. A
 * failed parse or construction leaves that client null and is logged. The forwarding calls do
 * nothing while their client is null, and warnCaught logs and swallows whatever they throw.
 */
#include "ui/features/consent/reporting_client.h"

#include "ui/core/base/build_config.h"

#include <QDebug>

#include <exception>

namespace orvik::ui {
namespace {

// "[analytics] … failed", followed by what went wrong when that is known.
// Called from inside a catch handler only.
void warnCaught(const char *text)
{
    // Rethrows the exception currently being handled so it can be inspected by type; outside a
    // catch handler a bare throw calls std::terminate.
    try {
        throw;
    } catch (const std::exception &error) {
        // Only a std::exception carries a what() text; any other thrown value logs just the
        // prefix.
        qWarning().noquote() << text << error.what();
    } catch (...) {
        qWarning().noquote() << text;
    }
}

}  // namespace

ReportingConfig ReportingConfig::fromBuild()
{
    return ReportingConfig{::orvik::ui::crashReportDsn(), ::orvik::ui::analyticsProjectKey(),
                           ::orvik::ui::analyticsHost()};
}

// Keeps pointers to network and storage; the header requires both to outlive this object.
ReportingClient::ReportingClient(QNetworkAccessManager &network, Storage &storage, QString appVersion, QObject *parent)
    : QObject(parent), network_(&network), storage_(&storage), appVersion_(std::move(appVersion))
{
}

ReportingClient::~ReportingClient() = default;

void ReportingClient::startReporting(bool analyticsOptedIn, bool crashReportsOptedIn, const ReportingConfig &config)
{
    // Snapshot taken before both restarts, so one call emits at most once: analytics stopping
    // while crash reports start keeps enabled() true and emits nothing.
    const bool wasEnabled = enabled();
    startCrashReports(crashReportsOptedIn, config.crashReportDsn);
    startAnalytics(analyticsOptedIn, config);
    if (enabled() != wasEnabled)
        Q_EMIT enabledChanged(enabled());
}

void ReportingClient::startCrashReports(bool optedIn, const QString &dsn)
{
    // A whitespace-only DSN counts as not configured and stops the client.
    const QString configured = dsn.trimmed();
    if (!optedIn || configured.isEmpty()) {
        crashReports_.reset();
        return;
    }
    // The same trimmed DSN keeps the running client and its breadcrumbs; any other DSN replaces
    // it.
    if (crashReports_ && crashReports_->dsn().text == configured)
        return;
    // The old client is dropped before the new DSN is parsed, so an unparsable new DSN leaves no
    // client running at all.
    crashReports_.reset();
    try {
        const auto parsed = parseCrashReportDsn(configured);
        if (!parsed) {
            qWarning().noquote() << "[analytics] Sentry init failed" << parsed.error();
            return;
        }
        crashReports_ = std::make_unique<CrashReportClient>(*network_, *parsed, appVersion_);
    } catch (...) {
        warnCaught("[analytics] Sentry init failed");
    }
}

void ReportingClient::startAnalytics(bool optedIn, const ReportingConfig &config)
{
    const QString key = config.analyticsProjectKey.trimmed();
    const auto stop = [this] {
        if (!analytics_)
            return;
        // Withdrawn consent: what waits is not sent, not even by the destructor.
        analytics_->discardQueued();
        analytics_.reset();
    };
    if (!optedIn || key.isEmpty()) {
        stop();
        return;
    }
    try {
        const auto target = parseAnalyticsTarget(key, config.analyticsHost);
        if (!target) {
            stop();
            qWarning().noquote() << "[analytics] PostHog init failed" << target.error();
            return;
        }
        // Only the project key and batch URL are compared; a changed analyticsBatchDelay alone
        // does not restart a running client.
        if (analytics_ && analytics_->target().projectKey == target->projectKey &&
            analytics_->target().batchUrl == target->batchUrl)
            return;
        // The old client's queue is discarded, not sent, before its replacement starts.
        stop();
        analytics_ =
            std::make_unique<AnalyticsClient>(*network_, *storage_, *target, appVersion_, config.analyticsBatchDelay);
    } catch (...) {
        // Covers a throw from parseAnalyticsTarget while an old client still runs; after a throw
        // from construction analytics_ is already null.
        stop();
        warnCaught("[analytics] PostHog init failed");
    }
}

void ReportingClient::track(const QString &event, const QJsonObject &properties)
{
    if (!analytics_)
        return;
    try {
        analytics_->capture(event, properties);
    } catch (...) {
        warnCaught("[analytics] track failed");
    }
}

void ReportingClient::addBreadcrumb(const QString &category, const QString &message, const QJsonObject &data)
{
    if (!crashReports_)
        return;
    try {
        crashReports_->addBreadcrumb(category, message, data);
    } catch (...) {
        warnCaught("[analytics] addBreadcrumb failed");
    }
}

void ReportingClient::captureException(const QString &type, const QString &message, const QHash<QString, QString> &tags,
                                       const QList<CrashFrame> &frames)
{
    if (!crashReports_)
        return;
    try {
        crashReports_->captureException(type, message, tags, frames);
    } catch (...) {
        warnCaught("[analytics] captureException failed");
    }
}

QCoro::Task<bool> ReportingClient::sendNativeCrash(QJsonObject report)
{
    if (!crashReports_)
        co_return false;
    CrashReportClient *client = crashReports_.get();
    // Starts false so a throwing send reports not accepted.
    bool accepted = false;
    try {
        accepted = co_await client->sendNativeCrash(std::move(report));
    } catch (...) {
        warnCaught("[analytics] captureException failed");
    }
    co_return accepted;
}

}  // namespace orvik::ui
