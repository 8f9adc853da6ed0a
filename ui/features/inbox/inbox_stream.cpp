/*
 * Keeps one long-lived GET open on the inbox event stream. open() connects, onHeaders() checks the
 * status and content type, and onData() feeds the parser and emits pushed for each well-formed
 * "inbox" event. Any failure or end goes to retryLater(), which drops the reply and schedules
 * connectNow() after a delay. The delay doubles up to a cap and resets on a good response. reply_
 * is the current reply, and every handler ignores signals from any other.
 */
#include "ui/features/inbox/inbox_stream.h"

#include "ui/core/service/service_base_url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace orvik::ui {

InboxStream::InboxStream(QNetworkAccessManager &network, QString backendUrl, QString sessionToken,
                         InboxStreamOptions options, QObject *parent)
    : QObject(parent), network_(&network), backendUrl_(std::move(backendUrl)), token_(sessionToken.trimmed()),
      options_(std::move(options))
{
    // Timers come from the options when given, so waits can be driven without real time.
    reconnect_ = options_.timers ? options_.timers() : makeQtIntervalTimer();
}

InboxStream::~InboxStream()
{
    // The timer stops first so a pending reconnect cannot fire during destruction.
    reconnect_->stop();
    dropReply();
}

void InboxStream::open()
{
    // Only an Idle stream opens: one opened before, or closed, stays as it is. A blank token or an
    // address that does not normalise also leaves it Idle.
    if (state_ != State::Idle || token_.isEmpty() || !normaliseServiceBaseUrl(backendUrl_))
        return;
    connectNow();
}

void InboxStream::close()
{
    reconnect_->stop();
    dropReply();
    setState(State::Closed);
}

void InboxStream::reconnectNow()
{
    // Only a stream waiting between attempts reconnects early; a connecting, open or closed one is
    // left alone.
    if (state_ != State::Waiting)
        return;
    reconnect_->stop();
    connectNow();
}

void InboxStream::connectNow()
{
    // Reached only from open() after this check passed, or from a wait that follows such a
    // connect, so base is taken as set.
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    QUrl url(*base + QStringLiteral("/api/desktop/inbox/stream"));
    // An event stream cannot carry an Authorization header; the token goes
    // in the query, encoded whole.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token_)), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-store");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt restarts this limit whenever bytes arrive, so it measures silence.
    request.setTransferTimeout(options_.silenceLimitMs);

    // Each connection gets a fresh parser, so half a line from the old reply is never joined to
    // the new one.
    parser_ = EventStreamParser{};
    ++attempts_;
    QNetworkReply *reply = network_->get(request);
    reply_ = reply;
    // The reply == reply_ check makes late signals from a dropped reply do nothing.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply == reply_)
            onHeaders();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply == reply_)
            onData();
    });
    // Any end of the reply, whether an error, a silence timeout or the server closing, leads to a
    // reconnect.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply == reply_)
            retryLater();
    });
    setState(State::Connecting);
}

void InboxStream::onHeaders()
{
    if (state_ != State::Connecting)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    if (status != 200 || !type.startsWith(QLatin1StringView("text/event-stream"), Qt::CaseInsensitive)) {
        // Abort::Later, because this runs inside the reply's own metaDataChanged signal.
        retryLater(Abort::Later);
        return;
    }
    // Only a good response resets the backoff.
    delayMs_ = kFirstDelayMs;
    setState(State::Open);
}

void InboxStream::onData()
{
    if (state_ != State::Open)
        return;
    const QByteArray bytes = reply_->readAll();
    auto events = parser_.feed(bytes);
    // A parse error means a limit was passed. The connection is dropped and retried, and the retry
    // starts with a fresh parser.
    if (!events) {
        retryLater(Abort::Later);
        return;
    }
    QPointer<QNetworkReply> current = reply_;
    for (const StreamEvent &event : *events) {
        if (event.type != QLatin1StringView("inbox"))
            continue;
        if (const auto push = readInboxPush(event.data))
            Q_EMIT pushed(*push);
        // Whoever received it may have closed the stream.
        if (!reply_ || reply_ != current)
            return;
    }
}

void InboxStream::retryLater(Abort abort)
{
    dropReply(abort);
    setState(State::Waiting);
    reconnect_->start(delayMs_, [this] {
        // Stopping the interval timer inside its own callback makes it fire once per wait.
        reconnect_->stop();
        connectNow();
    });
    // The wait just started uses the current delay; the next one is twice as long, capped at
    // kLongestDelayMs.
    delayMs_ = std::min(delayMs_ * 2, kLongestDelayMs);
}

void InboxStream::dropReply(Abort abort)
{
    QNetworkReply *reply = reply_;
    if (!reply)
        return;
    reply_ = nullptr;
    // Disconnecting first keeps the abort's own finished signal from calling back into this
    // stream.
    reply->disconnect(this);
    if (abort == Abort::Now) {
        reply->abort();
        reply->deleteLater();
    } else {
        // Qt does not expect a reply to be aborted from inside its own signals.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
}

void InboxStream::setState(State state)
{
    // stateChanged fires only when the state actually changes.
    if (state_ == state)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

}  // namespace orvik::ui
