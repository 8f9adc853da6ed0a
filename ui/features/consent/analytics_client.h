#pragma once
// The analytics service's client: usage events queued and sent together in
// one batch shortly after they happen. Events carry what the caller put in
// them and nothing else personal: an anonymous random id kept in the local
// store groups one installation's events, the page properties a browser
// client would add are always taken out, the service is asked not to look
// up where the sender is, and no person profile is built. A batch that
// fails is dropped, never retried; when the service says it is overloaded
// (429 or 503) nothing is sent until the time it asks for has passed.

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <expected>

class QNetworkAccessManager;

namespace orvik::ui {

class Storage;
struct ServiceReply;

// Where and as whom events are sent.
struct AnalyticsTarget {
    QString projectKey;
    QUrl batchUrl;  // {host}/batch/
};

// The target, or why the key or host is not usable. The key is 48
// characters: the service's four-character prefix "phc_" and 44 letters and
// digits. The host is an http or https address (a path is kept, for a proxy
// in front of the service).
std::expected<AnalyticsTarget, QString> parseAnalyticsTarget(const QString &projectKey, const QString &host);

class AnalyticsClient : public QObject {
    Q_OBJECT
public:
    // A batch goes as soon as this many events wait, else after the delay.
    static constexpr int kBatchSize = 20;
    static constexpr std::chrono::milliseconds kDefaultBatchDelay{2000};
    // Events beyond this many waiting are dropped, oldest first.
    static constexpr int kQueueLimit = 500;

    // Reads the installation's anonymous id from `storage`, making and
    // keeping one the first time.
    AnalyticsClient(QNetworkAccessManager &network, Storage &storage, AnalyticsTarget target, QString appVersion,
                    std::chrono::milliseconds batchDelay = kDefaultBatchDelay, QObject *parent = nullptr);
    // Sends what still waits, without waiting for the answer.
    ~AnalyticsClient() override;

    // Properties that are never sent, whoever sets them.
    static const QStringList &strippedProperties();

    const AnalyticsTarget &target() const { return target_; }
    const QString &distinctId() const { return distinctId_; }
    int queued() const { return static_cast<int>(queue_.size()); }
    bool holdingOff() const;

    // Queues one event; `properties` lose the stripped ones and gain the
    // anonymous id and the library's name and version.
    void capture(const QString &event, const QJsonObject &properties = {});
    // Sends what waits now.
    void flush();
    // Forgets what waits; nothing of it is sent, not even on destruction.
    void discardQueued();

Q_SIGNALS:
    // A batch's delivery ended: accepted by the service (2xx), or not.
    void batchFinished(bool accepted);

private:
    QJsonObject batchBody(const QList<QJsonObject> &events) const;
    QCoro::Task<> sendBatch(QJsonObject body);
    void holdOff(const ServiceReply &reply);

    QNetworkAccessManager *network_;
    AnalyticsTarget target_;
    QString appVersion_;
    QString distinctId_;
    QList<QJsonObject> queue_;
    QTimer batchTimer_;
    QDeadlineTimer holdOffUntil_{0};
};

}  // namespace orvik::ui
