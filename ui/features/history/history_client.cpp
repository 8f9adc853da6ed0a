/*
 * Client for the service's desktop history collection: listing a page, clearing everything, and
 * deleting one item. Each method first validates the base URL and session token through
 * collectionUrl, then sends through call. call turns transport failures and non-success statuses
 * into error texts. The body is then parsed by readHistoryPage or readHistoryClear, which need
 * only the bytes. Every failure comes back as text in std::expected; nothing here throws.
 */
#include "ui/features/history/history_client.h"

#include "ui/core/service/service_base_url.h"
#include "ui/core/service/service_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <limits>

namespace orvik::ui {
namespace {

// Used when the requested limit is NaN or infinite; larger requests are cut to kMaxLimit.
constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 100;

// Operation names passed to the request helper and serviceStatusError for their error texts.
const QString kListOperation = QStringLiteral("History load");
const QString kClearOperation = QStringLiteral("History clear");
const QString kDeleteOperation = QStringLiteral("History delete");

// Returns the trimmed value, or "<field> must be a non-empty string", e.g. "sessionToken must be a
// non-empty string".
std::expected<QString, QString> nonEmpty(const QString &value, const QString &field)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(field + QStringLiteral(" must be a non-empty string"));
    return trimmed;
}

// The base URL and the token every call needs; the URL of the collection.
std::expected<QString, QString> collectionUrl(const QString &backendUrl, const QString &sessionToken)
{
    // The blank check comes first so an empty URL gets the field message rather than the
    // normaliser's; the URL is checked before the token.
    if (auto blank = nonEmpty(backendUrl, QStringLiteral("backendUrl")); !blank)
        return blank;
    const auto base = normaliseServiceBaseUrl(backendUrl);
    if (!base)
        return base;
    if (auto token = nonEmpty(sessionToken, QStringLiteral("sessionToken")); !token)
        return token;
    // The collection path is appended to the normalised base; item URLs add one more segment.
    return *base + QStringLiteral("/api/desktop/history");
}

// A body that is not JSON, or is a bare scalar, gives an undefined value, which the readers reject
// as not an object.
QJsonValue jsonOf(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return {};
}

}  // namespace

int historyLimit(double limit)
{
    // NaN and infinities fall back to 50.
    if (!std::isfinite(limit))
        return kDefaultLimit;
    // Truncated, then clamped to 1..100: 42.9 gives 42, 0.9 gives 1, -3 gives 1, 250 gives 100.
    return static_cast<int>(std::clamp(std::trunc(limit), 1.0, double(kMaxLimit)));
}

std::expected<HistoryPage, QString> readHistoryPage(const QByteArray &body)
{
    const QJsonValue answer = jsonOf(body);
    if (!answer.isObject())
        return std::unexpected(QStringLiteral("history response must be an object"));
    const QJsonObject object = answer.toObject();
    const QJsonValue items = object.value(QLatin1StringView("items"));
    if (!items.isArray())
        return std::unexpected(QStringLiteral("history items must be an array"));
    HistoryPage page;
    for (const QJsonValue &value : items.toArray()) {
        // A non-object entry becomes an empty object, so it fails on its first required field,
        // "id".
        const QJsonObject record = value.toObject();
        const auto field = [&](const char *name) -> std::expected<QString, QString> {
            const QString text = record.value(QLatin1StringView(name)).toString().trimmed();
            if (text.isEmpty())
                return std::unexpected(QStringLiteral("history item %1 must be a non-empty string").arg(name));
            return text;
        };
        HistoryItem item;
        // Fields are checked in this order and the first blank one fails the whole page: an item
        // without job_id yields "history item job_id must be a non-empty string", and no partial
        // page is returned.
        for (const auto &[name, target] :
             {std::pair{"id", &item.id}, std::pair{"job_id", &item.jobId}, std::pair{"text", &item.text},
              std::pair{"mode", &item.mode}, std::pair{"source", &item.source},
              std::pair{"created_at", &item.createdAt}}) {
            auto text = field(name);
            if (!text)
                return std::unexpected(text.error());
            *target = *text;
        }
        // Optional, unlike the fields above; a missing or blank language reads as "auto".
        item.language = record.value(QLatin1StringView("input_language")).toString().trimmed();
        if (item.language.isEmpty())
            item.language = QStringLiteral("auto");
        page.items.append(std::move(item));
    }
    // A missing or non-string cursor reads as an empty string.
    page.nextCursor = object.value(QLatin1StringView("next_cursor")).toString().trimmed();
    return page;
}

std::expected<int, QString> readHistoryClear(const QByteArray &body)
{
    const QJsonValue answer = jsonOf(body);
    if (!answer.isObject())
        return std::unexpected(QStringLiteral("history clear response must be an object"));
    const QJsonObject object = answer.toObject();
    // Only the JSON boolean true passes; "true" as text or 1 is rejected.
    if (object.value(QLatin1StringView("ok")) != QJsonValue(true))
        return std::unexpected(QStringLiteral("history clear ok must be true"));
    const QJsonValue deleted = object.value(QLatin1StringView("deleted"));
    // A non-number reads as -1 and fails; the checks also reject fractions such as 2.5 and counts
    // above INT_MAX.
    const double count = deleted.toDouble(-1);
    if (!deleted.isDouble() || count < 0 || count != std::trunc(count) || count > std::numeric_limits<int>::max())
        return std::unexpected(QStringLiteral("history clear deleted count must be a non-negative integer"));
    return static_cast<int>(count);
}

// The URL is stored raw and validated on every call, so a bad URL surfaces as each call's error,
// not here.
HistoryClient::HistoryClient(QNetworkAccessManager &network, QString backendUrl)
    : network_(&network), backendUrl_(std::move(backendUrl))
{
}

namespace {

// A successful answer, or why there is none. The request is
// built apart from the co_await: g++ 12 destroys brace-initialised
// temporaries inside a co_await expression twice.
QCoro::Task<std::expected<ServiceReply, QString>> call(QNetworkAccessManager &network, QByteArray method, QUrl url,
                                                       QString sessionToken, QString operation)
{
    ServiceRequest request{std::move(method), std::move(url), std::move(sessionToken), std::nullopt};
    const auto reply = co_await sendServiceRequest(network, std::move(request), operation);
    if (!reply)
        co_return std::unexpected(reply.error());
    // A reply that arrived with a non-success status becomes an error naming the operation.
    if (!reply->succeeded())
        co_return std::unexpected(serviceStatusError(operation, reply->status));
    co_return *reply;
}

}  // namespace

QCoro::Task<std::expected<HistoryPage, QString>> HistoryClient::listHistory(QString sessionToken, double limit,
                                                                            QString before) const
{
    // The trimmed token is used only for the check; the token is sent exactly as given.
    const auto url = collectionUrl(backendUrl_, sessionToken);
    if (!url)
        co_return std::unexpected(url.error());
    QUrl address(*url);
    // The cursor is the service's own text: encoded whole, so nothing in it
    // can add a parameter of its own.
    QString query = QStringLiteral("limit=") + QString::number(historyLimit(limit));
    // A blank cursor omits the parameter; "a&b" is sent as before=a%26b.
    if (const QString cursor = before.trimmed(); !cursor.isEmpty())
        query += QStringLiteral("&before=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
    // The text is already percent-encoded, so strict mode takes it as it stands.
    address.setQuery(query, QUrl::StrictMode);
    const auto answer = co_await call(*network_, "GET", std::move(address), std::move(sessionToken), kListOperation);
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return readHistoryPage(answer->body);
}

QCoro::Task<std::expected<int, QString>> HistoryClient::clearHistory(QString sessionToken) const
{
    const auto url = collectionUrl(backendUrl_, sessionToken);
    if (!url)
        co_return std::unexpected(url.error());
    // DELETE on the collection itself clears all items; the reply carries the deleted count.
    const auto answer = co_await call(*network_, "DELETE", QUrl(*url), std::move(sessionToken), kClearOperation);
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return readHistoryClear(answer->body);
}

QCoro::Task<std::expected<void, QString>> HistoryClient::deleteHistoryItem(QString sessionToken,
                                                                           QString historyId) const
{
    const auto url = collectionUrl(backendUrl_, sessionToken);
    if (!url)
        co_return std::unexpected(url.error());
    const auto id = nonEmpty(historyId, QStringLiteral("historyId"));
    if (!id)
        co_return std::unexpected(id.error());
    // The trimmed id is encoded as one path segment: "a/b" becomes "a%2Fb" and cannot reach
    // another path.
    QUrl address(*url + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(*id)), QUrl::StrictMode);
    const auto answer =
        co_await call(*network_, "DELETE", std::move(address), std::move(sessionToken), kDeleteOperation);
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return std::expected<void, QString>{};  // what the service says of it does not matter
}

}  // namespace orvik::ui
