#pragma once
// The two outside reporting services as small loopback servers that read
// what arrives the way the real ones do: the crash-report service splits an
// envelope into its header line, item header and payload, holds the item's
// length against the payload's bytes and reads its authentication header;
// the analytics service reads the batch's JSON. Each notes what it read (or
// why it could not), answers as the test says, and announces every request
// on the test's thread.

#include <httplib.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvik::test {

class FakeReportingService : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        httplib::Headers headers;
    };

    FakeReportingService()
    {
        server_.Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
            read(req);
            const Answer answer = nextAnswer();
            res.status = answer.status;
            for (const auto &[name, value] : answer.headers)
                res.set_header(name, value);
            res.set_content(answer.status / 100 == 2 ? "{}" : "{\"detail\":\"refused\"}", "application/json");
            // Announced on the test's thread, where it waits.
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT received(); }, Qt::QueuedConnection);
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~FakeReportingService() override { stop(); }

    // Stops serving; every derived service calls it first thing in its
    // destructor, so no request reads a half-destroyed one.
    void stop()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    int port() const { return port_; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // The answers to the coming requests, in turn; the last one repeats.
    void answer(int status, httplib::Headers headers = {})
    {
        const std::lock_guard lock(mutex_);
        answers_.push_back({status, std::move(headers)});
    }
    int requests()
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

Q_SIGNALS:
    // One request arrived and was answered.
    void received();

protected:
    virtual void readRequest(const httplib::Request &req) = 0;
    std::mutex mutex_;

private:
    void read(const httplib::Request &req)
    {
        const std::lock_guard lock(mutex_);
        ++requests_;
        readRequest(req);
    }
    Answer nextAnswer()
    {
        const std::lock_guard lock(mutex_);
        if (answers_.empty())
            return {};
        const Answer next = answers_.front();
        if (answers_.size() > 1)
            answers_.pop_front();
        return next;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::deque<Answer> answers_;
    int requests_ = 0;
};

// The crash-report service's envelope endpoint.
class FakeCrashService : public FakeReportingService {
public:
    static constexpr const char *kKey = "0123456789abcdef0123456789abcdef";

    ~FakeCrashService() override { stop(); }

    struct Envelope {
        std::string path;
        std::string contentType;
        QString authScheme;           // "Sentry"
        QMap<QString, QString> auth;  // sentry_version, sentry_key, sentry_client
        QJsonObject header;
        QJsonObject itemHeader;
        QJsonObject event;
        QString fault;  // why the envelope could not be read; empty when it could
    };

    QString dsn(const QString &project = QStringLiteral("42")) const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(QLatin1StringView(kKey)).arg(port()).arg(project);
    }

    QList<Envelope> envelopes()
    {
        const std::lock_guard lock(mutex_);
        return envelopes_;
    }

protected:
    void readRequest(const httplib::Request &req) override
    {
        Envelope envelope;
        envelope.path = req.path;
        envelope.contentType = req.get_header_value("Content-Type");
        readAuth(QString::fromStdString(req.get_header_value("X-Sentry-Auth")), envelope);
        envelope.fault = readBody(QByteArray::fromStdString(req.body), envelope);
        envelopes_.append(envelope);
    }

private:
    static void readAuth(const QString &value, Envelope &envelope)
    {
        const qsizetype space = value.indexOf(u' ');
        envelope.authScheme = value.left(space);
        for (const QString &pair : value.mid(space + 1).split(u',', Qt::SkipEmptyParts)) {
            const QString trimmed = pair.trimmed();
            envelope.auth.insert(trimmed.section(u'=', 0, 0), trimmed.section(u'=', 1));
        }
    }

    static std::optional<QJsonObject> object(const QByteArray &line)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    }

    // Header line, item header line, then exactly `length` bytes of
    // payload, then a line feed or the end.
    static QString readBody(const QByteArray &body, Envelope &envelope)
    {
        const qsizetype headerEnd = body.indexOf('\n');
        if (headerEnd < 0)
            return QStringLiteral("no envelope header line");
        const auto header = object(body.left(headerEnd));
        if (!header)
            return QStringLiteral("the envelope header is not a JSON object");
        envelope.header = *header;
        const qsizetype itemEnd = body.indexOf('\n', headerEnd + 1);
        if (itemEnd < 0)
            return QStringLiteral("no item header line");
        const auto item = object(body.mid(headerEnd + 1, itemEnd - headerEnd - 1));
        if (!item)
            return QStringLiteral("the item header is not a JSON object");
        envelope.itemHeader = *item;
        const QJsonValue length = item->value(QStringLiteral("length"));
        if (!length.isDouble())
            return QStringLiteral("the item header has no length");
        const qsizetype bytes = static_cast<qsizetype>(length.toDouble());
        const qsizetype payloadStart = itemEnd + 1;
        if (payloadStart + bytes > body.size())
            return QStringLiteral("the payload is shorter than its length");
        const qsizetype after = payloadStart + bytes;
        if (after < body.size() && (body.at(after) != '\n' || after + 1 != body.size()))
            return QStringLiteral("the payload is longer than its length, or a second item follows");
        const auto event = object(body.mid(payloadStart, bytes));
        if (!event)
            return QStringLiteral("the payload is not a JSON object");
        envelope.event = *event;
        return {};
    }

    QList<Envelope> envelopes_;
};

// The analytics service's batch endpoint.
class FakeAnalyticsService : public FakeReportingService {
public:
    ~FakeAnalyticsService() override { stop(); }

    static QString key() { return QStringLiteral("phc_") + QString(44, u'a').replace(7, 3, QStringLiteral("Z09")); }

    struct Batch {
        std::string path;
        std::string contentType;
        QByteArray raw;
        QJsonObject body;
        QString fault;
    };

    QList<Batch> batches()
    {
        const std::lock_guard lock(mutex_);
        return batches_;
    }
    // Every event of every batch so far, in the order they arrived.
    QList<QJsonObject> events()
    {
        QList<QJsonObject> all;
        for (const Batch &batch : batches())
            for (const QJsonValue &event : batch.body.value(QStringLiteral("batch")).toArray())
                all.append(event.toObject());
        return all;
    }

protected:
    void readRequest(const httplib::Request &req) override
    {
        Batch batch;
        batch.path = req.path;
        batch.contentType = req.get_header_value("Content-Type");
        batch.raw = QByteArray::fromStdString(req.body);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(batch.raw, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            batch.fault = QStringLiteral("the body is not a JSON object");
        else if (!document.object().value(QStringLiteral("api_key")).isString())
            batch.fault = QStringLiteral("no api_key");
        else if (!document.object().value(QStringLiteral("batch")).isArray())
            batch.fault = QStringLiteral("no batch");
        batch.body = document.object();
        batches_.append(batch);
    }

private:
    QList<Batch> batches_;
};

// Waits until `spy` has seen `count` signals in all.
inline bool waitForSignals(QSignalSpy &spy, int count)
{
    while (spy.count() < count)
        if (!spy.wait(10'000))
            return false;
    return true;
}

// Requests the network manager has made and not yet deleted: a send starts
// one at once, so an unchanged number right after a call means it sent nothing.
inline qsizetype requestsMade(const QNetworkAccessManager &network)
{
    return network.findChildren<QNetworkReply *>().size();
}

// An address on loopback where nothing listens.
inline QString refusingUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace orvik::test
