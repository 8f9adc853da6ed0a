#pragma once
// The one reporting interface the user interface calls: usage events to
// the analytics service, breadcrumbs and errors to the crash-report service.
// It does nothing until it is started under the user's consent, and again
// as soon as a later start withdraws it; a service that is not configured
// or whose client fails to start is skipped. Its operations never throw:
// a failure inside one is written to the console and forgotten.

#include "ui/features/consent/analytics_client.h"
#include "ui/features/consent/crash_report_client.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace orvik::ui {

class Storage;

// Where the two services are. Empty values mean "not configured".
struct ReportingConfig {
    QString crashReportDsn;
    QString analyticsProjectKey;
    QString analyticsHost;
    std::chrono::milliseconds analyticsBatchDelay = AnalyticsClient::kDefaultBatchDelay;

    // The values this build was configured with.
    static ReportingConfig fromBuild();
};

class ReportingClient : public QObject {
    Q_OBJECT
public:
    // `storage` is the local store, which keeps the analytics id; it and
    // `network` outlive this object.
    ReportingClient(QNetworkAccessManager &network, Storage &storage, QString appVersion, QObject *parent = nullptr);
    ~ReportingClient() override;

    // Starts the clients the consent allows and the configuration has, and
    // stops the others at once, dropping what they still held. A client
    // already running with the same configuration keeps running (and keeps
    // its breadcrumbs). A configured client that cannot start writes
    // "[analytics] Sentry init failed" or "[analytics] PostHog init failed"
    // to the console and is skipped.
    void startReporting(bool analyticsOptedIn, bool crashReportsOptedIn, const ReportingConfig &config);
    // The same with the configuration last given to setConfig (the build's
    // values unless replaced).
    void startReporting(bool analyticsOptedIn, bool crashReportsOptedIn)
    {
        startReporting(analyticsOptedIn, crashReportsOptedIn, config_);
    }
    // Where the services are for the starts that name none; takes effect at
    // the next start.
    void setConfig(ReportingConfig config) { config_ = std::move(config); }

    // Whether either client runs; when not, every operation does nothing.
    bool enabled() const { return analytics_ || crashReports_; }
    AnalyticsClient *analytics() const { return analytics_.get(); }
    CrashReportClient *crashReports() const { return crashReports_.get(); }

    // A usage event, to the analytics service.
    void track(const QString &event, const QJsonObject &properties = {});
    // A trail entry for the next error, to the crash-report service.
    void addBreadcrumb(const QString &category, const QString &message, const QJsonObject &data = {});
    // An error, to the crash-report service; each tag a text value, frames
    // innermost first.
    void captureException(const QString &type, const QString &message, const QHash<QString, QString> &tags = {},
                          const QList<CrashFrame> &frames = {});
    // A crash report the native layer wrote; true when the crash-report
    // service accepted it, false when it did not or the client is not running.
    QCoro::Task<bool> sendNativeCrash(QJsonObject report);

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    void startCrashReports(bool optedIn, const QString &dsn);
    void startAnalytics(bool optedIn, const ReportingConfig &config);

    QNetworkAccessManager *network_;
    Storage *storage_;
    QString appVersion_;
    ReportingConfig config_ = ReportingConfig::fromBuild();
    std::unique_ptr<CrashReportClient> crashReports_;
    std::unique_ptr<AnalyticsClient> analytics_;
};

}  // namespace orvik::ui
