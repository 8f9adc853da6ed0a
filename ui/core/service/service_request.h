#pragma once
// One JSON call to the dictation service from the user interface: the
// request with its bearer token and body, and the status and body that came
// back. Each client reads the answer its own way.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace orvik::ui {

struct ServiceReply {
    int status = 0;
    QByteArray body;
    // The answer's headers as they came.
    QList<std::pair<QByteArray, QByteArray>> headers;

    bool succeeded() const { return status >= 200 && status <= 299; }
    // The value of header `name` (in any case), empty when it is absent.
    QByteArray header(const QByteArray &name) const;
};

// A body sent as it is, for services that take something other than JSON.
struct RawBody {
    QByteArray contentType;
    QByteArray bytes;
};

struct ServiceRequest {
    QByteArray method;  // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    // Sent as "Bearer <token>" (trimmed) when not blank.
    QString token;
    // Sent as application/json when present.
    std::optional<QJsonObject> body;
    // Sent instead of `body` when present.
    std::optional<RawBody> rawBody;
    // Further headers, such as a service's own authentication.
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Sends the request and waits for the whole answer. A request that gets no
// HTTP answer (refused, unreachable, timed out), or a success whose body
// does not arrive whole, fails with "<operation> failed: <reason>".
QCoro::Task<std::expected<ServiceReply, QString>> sendServiceRequest(QNetworkAccessManager &network,
                                                                     ServiceRequest request, QString operation);

// "<operation> failed (<status>)": the text of an answer outside 200–299,
// whose body is not read any further.
QString serviceStatusError(const QString &operation, int status);

}  // namespace orvik::ui
