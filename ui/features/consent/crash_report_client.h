#pragma once
// The crash-report service's client: errors the user interface captures and
// crash reports the native layer wrote, each sent as one event in the
// service's envelope format. It sends only what it is given through its
// three operations (an error's type and message, text tags, breadcrumbs and
// stack frames) plus the app's version and the OS name and version: no
// user, no host name, no address, and never a transcript, recording or
// setting; the user's home folder, wherever it appears, is sent as "~". A failed delivery is dropped, never retried;
// when the service says it is overloaded (429 or 503) nothing is sent until the time it asks for has passed.

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <expected>

class QNetworkAccessManager;

namespace orvik::ui {

struct ServiceReply;

// A parsed DSN: {scheme}://{publickey}@{host}[:port]/{projectid}.
struct CrashReportDsn {
    QString text;  // as configured, trimmed; the envelope carries it
    QString scheme;
    QString publicKey;
    QString host;
    int port = -1;
    QString projectId;

    // {scheme}://{host}[:port]/api/{projectid}/envelope/
    QUrl envelopeUrl() const;
};

// The DSN, or why it is not one. The scheme is https (http for a service on
// this machine's loopback, as tests run), the key 32 hexadecimal digits and
// the project a number; anything else in the address is refused.
std::expected<CrashReportDsn, QString> parseCrashReportDsn(const QString &dsn);

// One stack frame as the caller knows it.
struct CrashFrame {
    QString function;
    QString file;
    int line = 0;  // 0: unknown
    QString module;
    QString address;  // the instruction's address, "0x…"; empty when unknown
};

class CrashReportClient : public QObject {
    Q_OBJECT
public:
    // Breadcrumbs kept for the next captured error, newest last.
    static constexpr int kBreadcrumbLimit = 50;

    CrashReportClient(QNetworkAccessManager &network, CrashReportDsn dsn, QString appVersion,
                      QObject *parent = nullptr);

    const CrashReportDsn &dsn() const { return dsn_; }

    // Adds an informational entry to the trail sent with the next error.
    void addBreadcrumb(const QString &category, const QString &message, const QJsonObject &data = {});
    // Sends an error at level "error" with the trail so far. `frames` are
    // innermost first, as a stack is walked.
    void captureException(const QString &type, const QString &message, const QHash<QString, QString> &tags = {},
                          const QList<CrashFrame> &frames = {});
    // Sends a crash report the native layer wrote, at level "fatal", with its
    // own time and release and without this run's trail (the crash happened in
    // another run). True when the service accepted it; false when the report
    // is malformed, the service is holding us off, or delivery failed.
    QCoro::Task<bool> sendNativeCrash(QJsonObject report);

    // Whether a 429 or 503 told us to wait and that time has not passed.
    bool holdingOff() const;

Q_SIGNALS:
    // Each event's delivery ended: accepted by the service (2xx), or not
    // (refused, failed, held off, malformed).
    void eventFinished(bool accepted);

private:
    QCoro::Task<bool> deliver(QString eventId, QJsonObject event);
    void holdOff(const ServiceReply &reply);

    QNetworkAccessManager *network_;
    CrashReportDsn dsn_;
    QString appVersion_;
    QList<QJsonObject> breadcrumbs_;
    QDeadlineTimer holdOffUntil_{0};
};

// The frames of a native crash report ([{"function","file","line","module",
// "address","offset"}], innermost first), or why they are malformed.
std::expected<QList<CrashFrame>, QString> readNativeFrames(const QJsonValue &frames);

}  // namespace orvik::ui
