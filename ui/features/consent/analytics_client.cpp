/*
 * Sends usage events in batches to an analytics service's batch endpoint. capture() strips certain
 * properties from each event, adds the anonymous id and library fields, and queues it. flush()
 * sends the queue once it reaches the batch size, or when the single-shot timer started by a
 * capture fires. A 429 or 503 answer starts a hold-off, during which captures are dropped and the
 * queue is discarded. The destructor posts whatever remains, unless a hold-off is running.
 */
#include "ui/features/consent/analytics_client.h"

#include "ui/core/base/storage.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/service/service_request.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace orvik::ui {
namespace {

// Warnings from sending batches are logged under this category.
Q_LOGGING_CATEGORY(lcAnalytics, "orvik.ui.reporting")

constexpr int kRequestTimeoutMs = 30'000;
// Event names are trimmed and then cut to 200 characters.
constexpr qsizetype kEventNameLimit = 200;
// Used when Retry-After is missing or unreadable; any hold-off is capped at one day (86400 s).
constexpr qint64 kDefaultHoldOffSeconds = 60;
constexpr qint64 kLongestHoldOffSeconds = 24 * 60 * 60;

QString newDistinctId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString readOrMakeDistinctId(Storage &storage)
{
    const QString key = keys::kAnalyticsDistinctId;
    const std::optional<QString> stored = storage.getItem(key);
    // A stored id is kept only when it parses as a UUID; anything else is replaced and written
    // back.
    if (stored && !QUuid::fromString(*stored).isNull())
        return *stored;
    const QString made = newDistinctId();
    storage.setItem(key, made);
    return made;
}

}  // namespace

std::expected<AnalyticsTarget, QString> parseAnalyticsTarget(const QString &projectKey, const QString &host)
{
    // After trimming, the key must be "phc_" followed by exactly 44 ASCII letters or digits.
    static const QRegularExpression keyShape(QStringLiteral("^phc_[A-Za-z0-9]{44}$"));
    const QString key = projectKey.trimmed();
    if (key.isEmpty())
        return std::unexpected(QStringLiteral("no project key"));
    if (!keyShape.match(key).hasMatch())
        return std::unexpected(QStringLiteral("the project key is not \"phc_\" and 44 letters and digits"));
    const QString hostText = host.trimmed();
    if (hostText.isEmpty())
        return std::unexpected(QStringLiteral("no analytics host"));
    QUrl url(hostText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only http or https with a host is accepted, and with no user info, query or fragment.
    if (!url.isValid() || (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http")) ||
        url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::unexpected(QStringLiteral("the analytics host is not an http or https address"));
    QString path = url.path();
    // A path "/ingest//" becomes "/ingest" and then "/ingest/batch/"; an empty path gives
    // "/batch/".
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/batch/"));
    return AnalyticsTarget{key, url};
}

const QStringList &AnalyticsClient::strippedProperties()
{
    // The page a browser client is on, where it came from, the sender's
    // address, and anything that would build a person profile.
    static const QStringList stripped{
        QStringLiteral("$current_url"),
        QStringLiteral("$pathname"),
        QStringLiteral("$initial_referrer"),
        QStringLiteral("$referrer"),
        QStringLiteral("$referring_domain"),
        QStringLiteral("$initial_current_url"),
        QStringLiteral("$initial_pathname"),
        QStringLiteral("$host"),
        QStringLiteral("$ip"),
        QStringLiteral("$set"),
        QStringLiteral("$set_once"),
        QStringLiteral("$anon_distinct_id"),
    };
    return stripped;
}

AnalyticsClient::AnalyticsClient(QNetworkAccessManager &network, Storage &storage, AnalyticsTarget target,
                                 QString appVersion, std::chrono::milliseconds batchDelay, QObject *parent)
    : QObject(parent), network_(&network), target_(std::move(target)), appVersion_(std::move(appVersion)),
      distinctId_(readOrMakeDistinctId(storage))
{
    // The timer fires once after batchDelay and is restarted by the next capture.
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(batchDelay);
    connect(&batchTimer_, &QTimer::timeout, this, &AnalyticsClient::flush);
}

AnalyticsClient::~AnalyticsClient()
{
    // Nothing is posted when the queue is empty or the service asked to wait.
    if (queue_.isEmpty() || holdingOff())
        return;
    // Nobody waits for this answer: the network manager owns the reply and
    // it goes when it is done.
    QNetworkRequest request(target_.batchUrl);
    request.setTransferTimeout(kRequestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The post is made directly instead of through sendBatch, because nothing of this object can
    // run once it is destroyed.
    QNetworkReply *reply = network_->post(request, QJsonDocument(batchBody(queue_)).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

bool AnalyticsClient::holdingOff() const
{
    // True until the deadline set by holdOff() has passed.
    return !holdOffUntil_.hasExpired();
}

void AnalyticsClient::capture(const QString &event, const QJsonObject &properties)
{
    const QString name = event.trimmed().left(kEventNameLimit);
    if (name.isEmpty() || holdingOff())
        return;
    QJsonObject sent = properties;
    // The caller's object is copied first, so removing keys leaves the original untouched.
    for (const QString &key : strippedProperties())
        sent.remove(key);
    sent.insert(QStringLiteral("distinct_id"), distinctId_);
    sent.insert(QStringLiteral("$lib"), QStringLiteral("orvik-desktop"));
    sent.insert(QStringLiteral("$lib_version"), appVersion_);
    // The service's documented switches: no location looked up from the
    // sender's address, and no person profile for an anonymous id.
    sent.insert(QStringLiteral("$geoip_disable"), true);
    sent.insert(QStringLiteral("$process_person_profile"), false);
    queue_.append(QJsonObject{
        {QStringLiteral("event"), name},
        {QStringLiteral("properties"), sent},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    });
    // The oldest events are dropped, so at most kQueueLimit remain.
    if (queue_.size() > kQueueLimit)
        queue_.remove(0, queue_.size() - kQueueLimit);
    if (queue_.size() >= kBatchSize)
        flush();
    else if (!batchTimer_.isActive())
        batchTimer_.start();
}

void AnalyticsClient::flush()
{
    batchTimer_.stop();
    if (queue_.isEmpty())
        return;
    // The queue is emptied before the hold-off check, so events queued during a hold-off are
    // dropped rather than kept.
    const QList<QJsonObject> events = std::exchange(queue_, {});
    if (holdingOff())
        return;
    // The sending task is not awaited; its result shows up only through batchFinished and the log.
    sendBatch(batchBody(events));
}

void AnalyticsClient::discardQueued()
{
    batchTimer_.stop();
    queue_.clear();
}

QJsonObject AnalyticsClient::batchBody(const QList<QJsonObject> &events) const
{
    QJsonArray batch;
    for (const QJsonObject &event : events)
        batch.append(event);
    // The body is the project key plus the events in queue order.
    return QJsonObject{{QStringLiteral("api_key"), target_.projectKey}, {QStringLiteral("batch"), batch}};
}

QCoro::Task<> AnalyticsClient::sendBatch(QJsonObject body)
{
    ServiceRequest request;
    request.method = "POST";
    request.url = target_.batchUrl;
    request.body = std::move(body);
    const QString operation = QStringLiteral("Usage analytics");

    QPointer<AnalyticsClient> self(this);
    QNetworkAccessManager &network = *network_;
    const auto reply = co_await sendServiceRequest(network, request, operation);
    // The client may be destroyed while the request runs; then nothing more happens.
    if (!self)
        co_return;
    if (!reply) {
        qCWarning(lcAnalytics).noquote() << reply.error();
        Q_EMIT batchFinished(false);
        co_return;
    }
    if (!reply->succeeded()) {
        qCWarning(lcAnalytics).noquote() << serviceStatusError(operation, reply->status);
        // Only 429 and 503 start a hold-off; other failed statuses are only logged.
        if (reply->status == 429 || reply->status == 503)
            holdOff(*reply);
    }
    Q_EMIT batchFinished(reply->succeeded());
}

void AnalyticsClient::holdOff(const ServiceReply &reply)
{
    bool ok = false;
    // Retry-After is read as whole seconds. "120" gives 120 s, while "-5" or a date form gives the
    // 60 s default, and "100000" is capped at 86400.
    const qint64 after = reply.header("Retry-After").trimmed().toLongLong(&ok);
    const qint64 seconds = std::min(ok && after >= 0 ? after : kDefaultHoldOffSeconds, kLongestHoldOffSeconds);
    // The deadline is set in milliseconds from now.
    holdOffUntil_ = QDeadlineTimer(seconds * 1000);
    // What waits would only be refused as well.
    discardQueued();
}

}  // namespace orvik::ui
