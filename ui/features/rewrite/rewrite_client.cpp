/*
 * Sends a rewrite request to the service and checks its answer. transform first normalises the
 * backend URL and validates the request and session token, all before any network use. It then
 * posts a compact JSON body with a bearer token and waits on the reply, with a timer that stops
 * once the headers arrive. Each failure comes back as the error text of the expected. A 2xx body
 * that arrived whole goes through readRewriteResponse, which checks fields in a fixed order and
 * reports the first fault. translateThrough wraps transform as the dictation engine's Translate
 * callback.
 */
#include "ui/features/rewrite/rewrite_client.h"

#include "ui/core/service/http_error.h"
#include "ui/core/service/service_base_url.h"
#include "ui/core/service/whole_reply.h"
#include "ui/features/rewrite/rewrite_presets.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace orvik::ui {
namespace {

// Used by both the request and the response checks; blankField("message") gives "message must be a
// non-empty string".
QString blankField(const char *field)
{
    return QStringLiteral("%1 must be a non-empty string").arg(QLatin1StringView(field));
}

// The checks run in this order, so only the first failing one is reported: unknown preset, blank
// text, then translate without a target language. Whitespace alone counts as blank.
std::optional<QString> validate(const RewriteRequest &request)
{
    if (!isRewritePresetId(request.presetId))
        return QStringLiteral("Invalid transform preset");
    if (request.text.trimmed().isEmpty())
        return QStringLiteral("Transcript text is required before transformation");
    if (request.presetId == QLatin1StringView("translate") && request.targetLanguage.trimmed().isEmpty())
        return QStringLiteral("Target language is required for translation");
    return std::nullopt;
}

QByteArray requestBody(const RewriteRequest &request)
{
    // target_language is always sent, even as an empty string; only translate requires it to be
    // filled.
    QJsonObject body{
        {QStringLiteral("preset_id"), request.presetId},
        {QStringLiteral("text"), request.text},
        {QStringLiteral("target_language"), request.targetLanguage},
    };
    // The optional fields are left out entirely when absent or whitespace-only, rather than sent
    // empty.
    if (request.systemPrompt && !request.systemPrompt->trimmed().isEmpty())
        body.insert(QStringLiteral("system_prompt"), *request.systemPrompt);
    if (request.styleProfile && !request.styleProfile->trimmed().isEmpty())
        body.insert(QStringLiteral("style_profile"), *request.styleProfile);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A member that must be a string with something in it, trimmed.
std::optional<QString> filledString(const QJsonObject &object, QLatin1StringView name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

}  // namespace

RewriteOutcome readRewriteResponse(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::unexpected(QStringLiteral("transform response must be an object"));
    const QJsonObject answer = document.object();

    RewriteResult result;
    // A missing or non-string status reads as an empty string and so fails the next check.
    result.status = answer.value(QLatin1StringView("status")).toString();
    if (result.status != QLatin1StringView("success") && result.status != QLatin1StringView("not_implemented"))
        return std::unexpected(QStringLiteral("transform response status must be 'not_implemented' or 'success'"));
    const auto presetId = filledString(answer, QLatin1StringView("preset_id"));
    if (!presetId)
        return std::unexpected(blankField("preset_id"));
    if (!isRewritePresetId(*presetId))
        return std::unexpected(QStringLiteral("Invalid transform preset"));
    result.presetId = *presetId;
    // A blank or missing target_language leaves the field unset instead of failing the response.
    result.targetLanguage = filledString(answer, QLatin1StringView("target_language"));
    const auto message = filledString(answer, QLatin1StringView("message"));
    if (!message)
        return std::unexpected(blankField("message"));
    result.message = *message;
    // transformed_text is required only on success; a not_implemented answer without it is still a
    // valid result.
    if (result.status == QLatin1StringView("success")) {
        result.transformedText = filledString(answer, QLatin1StringView("transformed_text"));
        if (!result.transformedText)
            return std::unexpected(blankField("transformed_text"));
    }
    return result;
}

RewriteClient::RewriteClient(QNetworkAccessManager &network, QString backendUrl, i18n::Translator texts)
    : network_(network), backendUrl_(std::move(backendUrl)), texts_(std::move(texts))
{
}

QCoro::Task<RewriteOutcome> RewriteClient::transform(QString sessionToken, RewriteRequest request) const
{
    // The URL is checked first, so a bad backend setting is reported even when the request is also
    // invalid.
    const auto base = normaliseServiceBaseUrl(backendUrl_, QStringLiteral("http or https"));
    if (!base)
        co_return std::unexpected(base.error());
    if (auto fault = validate(request))
        co_return std::unexpected(*fault);
    // Only the trimmed token goes into the Authorization header.
    const QString token = sessionToken.trimmed();
    if (token.isEmpty())
        co_return std::unexpected(blankField("sessionToken"));

    QNetworkRequest http(QUrl(*base + QStringLiteral("/api/desktop/transform")));
    http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network_.post(http, requestBody(request));

    // The limit runs until the headers arrive; a slow body after them is
    // not cut off.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    bool timedOut = false;
    // The flag lets the code after the await tell this abort apart from other network failures.
    QObject::connect(limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, limit, &QTimer::stop);
    limit->start(timeLimit_);
    co_await reply;
    // This also covers a reply that finished or failed before any metadata arrived, so the timer
    // cannot fire later.
    limit->stop();
    // deleteLater keeps the reply readable for the rest of this function; the timer is a child of
    // the reply and goes with it.
    reply->deleteLater();

    if (timedOut)
        co_return std::unexpected(
            QStringLiteral("Transformation timed out \u2014 the backend did not respond within 45 seconds."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status, no response arrived, so the reply's network error text is the
    // failure.
    if (!status.isValid())
        co_return std::unexpected(reply->errorString());
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    // A status outside 200–299 is reported as the shared HTTP error text for the transformation
    // action, before the body is looked at.
    if (code < 200 || code > 299)
        co_return std::unexpected(
            httpError(code, i18n::englishText(QStringLiteral("error.action.transformation")), texts_).message);
    // An answer that broke off after its headers is not the rewrite, even when
    // what arrived reads as a whole one.
    if (const auto cutOff = replyCutOff(*reply, body.size()))
        co_return std::unexpected(*cutOff);
    co_return readRewriteResponse(body);
}

namespace {

// Holding the client by shared_ptr keeps it alive across the await even if the caller drops its
// own copy.
QCoro::Task<TranslateOutcome> translateWith(std::shared_ptr<const RewriteClient> client, QString token,
                                            RewriteRequest request)
{
    const RewriteOutcome outcome = co_await client->transform(std::move(token), std::move(request));
    if (!outcome)
        co_return std::unexpected(outcome.error());
    co_return outcome->transformedText;  // nothing unless the service succeeded
}

}  // namespace

Translate translateThrough(std::shared_ptr<const RewriteClient> client, QString sessionToken)
{
    // The lambda keeps its own copies of the client and token, so every call sends the token given
    // here.
    return [client = std::move(client), sessionToken = std::move(sessionToken)](QString text, QString targetLanguage) {
        // Each call builds a translate request with no system prompt and no style profile.
        return translateWith(
            client, sessionToken,
            {QStringLiteral("translate"), std::move(text), std::move(targetLanguage), std::nullopt, std::nullopt});
    };
}

}  // namespace orvik::ui
