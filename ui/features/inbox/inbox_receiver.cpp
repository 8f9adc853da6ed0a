/*
 * Owns at most one InboxStream, rebuilt by reopen() whenever the token or the address changes. It
 * forwards each push as delivered, except during a recording, when only the latest push is kept in
 * held_ until setRecording(false).
 */
#include "ui/features/inbox/inbox_receiver.h"

namespace orvik::ui {

InboxReceiver::InboxReceiver(QNetworkAccessManager &network, QString backendUrl, InboxStreamOptions options,
                             QObject *parent)
    : QObject(parent), network_(&network), backendUrl_(std::move(backendUrl)), options_(std::move(options))
{
}

InboxReceiver::~InboxReceiver() = default;

void InboxReceiver::setSession(const QString &token)
{
    const QString trimmed = token.trimmed();
    // The same token after trimming keeps the current stream, so repeated calls do not reconnect.
    if (trimmed == token_)
        return;
    token_ = trimmed;
    // A push kept for the previous account is not this one's.
    held_.reset();
    reopen();
}

void InboxReceiver::setBackendUrl(const QString &backendUrl)
{
    if (backendUrl == backendUrl_)
        return;
    backendUrl_ = backendUrl;
    reopen();
}

void InboxReceiver::setRecording(bool recording)
{
    recording_ = recording;
    if (!recording_ && held_) {
        // exchange clears held_ before emitting, so a slot that calls setRecording again cannot
        // deliver the same push twice.
        const InboxPush push = *std::exchange(held_, std::nullopt);
        Q_EMIT delivered(push);
    }
}

void InboxReceiver::reconnectNow()
{
    if (stream_)
        stream_->reconnectNow();
}

void InboxReceiver::reopen()
{
    // The old stream is destroyed first, so an empty token leaves no stream at all.
    stream_.reset();
    if (token_.isEmpty())
        return;
    stream_ = std::make_unique<InboxStream>(*network_, backendUrl_, token_, options_);
    connect(stream_.get(), &InboxStream::pushed, this, &InboxReceiver::receive);
    stream_->open();
}

void InboxReceiver::receive(const InboxPush &push)
{
    if (recording_)
        held_ = push;  // the newest replaces any older one
    else
        Q_EMIT delivered(push);
}

}  // namespace orvik::ui
