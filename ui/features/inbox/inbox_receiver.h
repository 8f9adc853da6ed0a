#pragma once
// The main window's side of the inbox: one stream for the current session
// and service address, opened again whenever either changes and closed when
// the session ends; and pushes that arrive during a recording held aside,
// the newest only, until the recording is over.

#include "ui/features/inbox/inbox_stream.h"

#include <QObject>

#include <memory>
#include <optional>

namespace orvik::ui {

class InboxReceiver final : public QObject {
    Q_OBJECT
public:
    InboxReceiver(QNetworkAccessManager &network, QString backendUrl, InboxStreamOptions options = {},
                  QObject *parent = nullptr);
    ~InboxReceiver() override;

    // A blank token closes the stream.
    void setSession(const QString &token);
    void setBackendUrl(const QString &backendUrl);
    // The end of a recording delivers the push held aside during it.
    void setRecording(bool recording);
    // The network came back: a stream waiting to reconnect tries at once.
    void reconnectNow();

    // Null while there is no session.
    const InboxStream *stream() const { return stream_.get(); }

Q_SIGNALS:
    void delivered(const orvik::ui::InboxPush &push);

private:
    void reopen();
    void receive(const InboxPush &push);

    QNetworkAccessManager *network_;
    QString backendUrl_;
    QString token_;
    InboxStreamOptions options_;
    std::unique_ptr<InboxStream> stream_;
    bool recording_ = false;
    std::optional<InboxPush> held_;
};

}  // namespace orvik::ui
