#include "ui/features/rewrite/rewrite_client.h"

#include "ui/core/service/http_error.h"
#include "ui/core/service/service_base_url.h"
#include "ui/features/rewrite/rewrite_presets.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace orvik::ui {

using namespace Qt::StringLiterals;

namespace {

QString blankField(const char *field)
{
    return u"%1 must be a non-empty string"_s.arg(QLatin1StringView(field));
}

std::optional<QString> validate(const RewriteRequest &request)
{
    if (!isRewritePresetId(request.presetId))
        return u"Invalid transform preset"_s;
    if (request.text.trimmed().isEmpty())
        return u"Transcript text is required before transformation"_s;
    if (request.presetId == "translate"_L1 && request.targetLanguage.trimmed().isEmpty())
        return u"Target language is required for translation"_s;
    return std::nullopt;
}

QByteArray requestBody(const RewriteRequest &request)
{
    QJsonObject body{
        {u"preset_id"_s, request.presetId},
        {u"text"_s, request.text},
        {u"target_language"_s, request.targetLanguage},
    };
    if (request.systemPrompt && !request.systemPrompt->trimmed().isEmpty())
        body.insert(u"system_prompt"_s, *request.systemPrompt);
    if (request.styleProfile && !request.styleProfile->trimmed().isEmpty())
        body.insert(u"style_profile"_s, *request.styleProfile);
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
        return std::unexpected(u"transform response must be an object"_s);
    const QJsonObject answer = document.object();

    RewriteResult result;
    result.status = answer.value("status"_L1).toString();
    if (result.status != "success"_L1 && result.status != "not_implemented"_L1)
        return std::unexpected(u"transform response status must be 'not_implemented' or 'success'"_s);
    const auto presetId = filledString(answer, "preset_id"_L1);
    if (!presetId)
        return std::unexpected(blankField("preset_id"));
    if (!isRewritePresetId(*presetId))
        return std::unexpected(u"Invalid transform preset"_s);
    result.presetId = *presetId;
    result.targetLanguage = filledString(answer, "target_language"_L1);
    const auto message = filledString(answer, "message"_L1);
    if (!message)
        return std::unexpected(blankField("message"));
    result.message = *message;
    if (result.status == "success"_L1) {
        result.transformedText = filledString(answer, "transformed_text"_L1);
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
    const auto base = normaliseServiceBaseUrl(backendUrl_, u"http or https"_s);
    if (!base)
        co_return std::unexpected(base.error());
    if (auto fault = validate(request))
        co_return std::unexpected(*fault);
    const QString token = sessionToken.trimmed();
    if (token.isEmpty())
        co_return std::unexpected(blankField("sessionToken"));

    QNetworkRequest http(QUrl(*base + u"/api/desktop/transform"_s));
    http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    http.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QNetworkReply *reply = network_.post(http, requestBody(request));

    // The limit runs until the headers arrive; a slow body after them is
    // not cut off.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    bool timedOut = false;
    QObject::connect(limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, limit, &QTimer::stop);
    limit->start(timeLimit_);
    co_await reply;
    limit->stop();
    reply->deleteLater();

    if (timedOut)
        co_return std::unexpected(
            u"Transformation timed out \u2014 the backend did not respond within 45 seconds."_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(reply->errorString());
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    if (code < 200 || code > 299)
        co_return std::unexpected(httpError(code, u"Transformation"_s, texts_).message);
    co_return readRewriteResponse(body);
}

Translate translateThrough(std::shared_ptr<const RewriteClient> client, QString sessionToken)
{
    return [client = std::move(client), sessionToken = std::move(sessionToken)](
               const QString &text, const QString &targetLanguage, std::function<void(TranslateOutcome)> done) {
        [](std::shared_ptr<const RewriteClient> client, QString token, RewriteRequest request,
           std::function<void(TranslateOutcome)> done) -> QCoro::Task<> {
            const RewriteOutcome outcome = co_await client->transform(std::move(token), std::move(request));
            if (!outcome)
                done(std::unexpected(outcome.error()));
            else
                done(outcome->transformedText);  // nothing unless the service succeeded
        }(client, sessionToken, {u"translate"_s, text, targetLanguage, std::nullopt, std::nullopt}, std::move(done));
    };
}

}  // namespace orvik::ui
