/*
 * Sends a recording straight to the service over HTTP when there is no native layer. The request
 * is validated first, then built as a multipart form with the audio as a file part, posted with an
 * optional bearer token and abandoned after a time limit. Each failure becomes an English message
 * returned as the unexpected value: no answer at all, a status outside 2xx, a cut-off body, or a
 * malformed answer. On success the text is optionally copied through the caller's clipboard writer
 * and a fixed fallback warning is appended.
 */
#include "ui/core/service/fallback_transcription.h"

#include "ui/core/base/languages.h"
#include "ui/core/service/http_error.h"
#include "ui/core/service/service_base_url.h"
#include "ui/core/service/whole_reply.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace orvik::ui {
namespace {

QString requestFailed(const QString &detail)
{
    // The detail text goes in place of {detail} in the template.
    return i18n::fillTemplate(i18n::englishText(QStringLiteral("error.reason.transcription_request_failed_detail")),
                              QStringLiteral("{detail}"), detail);
}

// Returns the first fault found, or nothing when the request may be sent.
std::optional<QString> validate(const TranscriptionRequest &request)
{
    static const QStringList kModes{"transcribe_only", "clean", "translate"};
    if (!kModes.contains(request.mode))
        return QStringLiteral("invalid transcription mode");
    // An empty input language is taken as "auto", the same default the form sends, so what is
    // validated matches what is posted.
    const QString input = request.inputLanguage.isEmpty() ? QStringLiteral("auto") : request.inputLanguage;
    if (!inputLanguageCodes().contains(input))
        return QStringLiteral("invalid input language");
    // A target language made only of blanks is refused.
    if (request.targetLanguage.trimmed().isEmpty())
        return QStringLiteral("targetLanguage must be a non-empty string");
    if (request.blob.data.isEmpty())
        return QStringLiteral("audio file must be non-empty");
    return std::nullopt;
}

// Each field becomes its own form-data part named after the field, with the value encoded as
// UTF-8.
void addField(QHttpMultiPart &form, const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1StringView(name)));
    part.setBody(value.toUtf8());
    form.append(part);
}

// All or nothing: if any of the four texts is missing or not a string, or the in-memory time is
// not a number, there is no receipt at all rather than a partial one. The service's snake_case
// names are renamed to camelCase on the way.
std::optional<QJsonObject> privacyReceipt(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject service = value.toObject();
    static const std::pair<const char *, const char *> kTexts[] = {
        {"audio_retention_policy", "audioRetentionPolicy"},
        {"audio_received_at", "audioReceivedAt"},
        {"transcribed_at", "transcribedAt"},
        {"audio_discarded_at", "audioDiscardedAt"},
    };
    QJsonObject receipt;
    for (const auto &[from, to] : kTexts) {
        const QJsonValue member = service.value(QLatin1StringView(from));
        if (!member.isString())
            return std::nullopt;
        receipt.insert(QLatin1StringView(to), member);
    }
    const QJsonValue ms = service.value(QLatin1StringView("audio_in_memory_ms"));
    if (!ms.isDouble())
        return std::nullopt;
    receipt.insert(QLatin1StringView("audioInMemoryMs"), ms.toDouble());
    return receipt;
}

// Only a missing object or a non-string text fails the answer. The warnings member may be absent,
// but when present it must be an array, whose non-string and blank entries are dropped: ["", "low
// volume", 3] keeps only "low volume". A malformed receipt or a blank detected language is simply
// left out.
TranscriptionOutcome readAnswer(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::unexpected(QStringLiteral("transcription response must be an object"));
    const QJsonObject answer = document.object();
    const QJsonValue text = answer.value(QLatin1StringView("text"));
    if (!text.isString())
        return std::unexpected(QStringLiteral("transcription text must be a string"));
    TranscriptionResult result;
    result.text = text.toString();
    const QJsonValue warnings = answer.value(QLatin1StringView("warnings"));
    if (!warnings.isUndefined()) {
        if (!warnings.isArray())
            return std::unexpected(QStringLiteral("transcription warnings must be an array"));
        for (const QJsonValue &warning : warnings.toArray()) {
            if (warning.isString() && !warning.toString().trimmed().isEmpty())
                result.warnings.append(warning.toString());
        }
    }
    result.privacyReceipt = privacyReceipt(answer.value(QLatin1StringView("privacy_receipt")));
    result.stageTimings = stageTimingsFromJson(answer.value(QLatin1StringView("timings")));
    const QJsonValue detected = answer.value(QLatin1StringView("detected_language"));
    if (detected.isString() && !detected.toString().trimmed().isEmpty())
        result.detectedLanguage = detected.toString().trimmed();
    // The provider is fixed for this path, whatever the answer says.
    result.provider = QStringLiteral("orvik-backend");
    return result;
}

}  // namespace

QCoro::Task<TranscriptionOutcome> sendFallbackTranscription(QNetworkAccessManager &network,
                                                            TranscriptionRequest request, ClipboardWriter clipboard,
                                                            i18n::Translator texts, std::chrono::milliseconds limit)
{
    // Validation runs before anything is allocated or sent, so a bad request never reaches the
    // network.
    if (auto fault = validate(request))
        co_return std::unexpected(*fault);
    // An unusable base URL returns its error without sending anything.
    const auto base = normaliseServiceBaseUrl(request.backendUrl, QStringLiteral("http or https"));
    if (!base)
        co_return std::unexpected(base.error());

    // The form has no parent until it is handed to the reply, and the returns above come before it
    // is created, so none of them leave it behind.
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    addField(*form, "mode", request.mode);
    addField(*form, "input_language", request.inputLanguage.isEmpty() ? QStringLiteral("auto") : request.inputLanguage);
    addField(*form, "target_language", request.targetLanguage);
    addField(*form, "source", QStringLiteral("desktop-browser-fallback"));
    // Optional fields are sent only when they carry something; a model that is blank or "auto" is
    // omitted, but a kept model is sent untrimmed.
    if (!request.customDictionary.trimmed().isEmpty())
        addField(*form, "custom_dictionary", request.customDictionary);
    const QString model = request.transcriptionModel.trimmed();
    if (!model.isEmpty() && model != QLatin1StringView("auto"))
        addField(*form, "transcription_model", request.transcriptionModel);
    // A false storeHistory is sent by leaving the field out.
    if (request.storeHistory)
        addField(*form, "store_history", QStringLiteral("true"));
    // The file name is fixed; the content type falls back to audio/webm when the blob has none.
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"microphone.webm\""));
    file.setHeader(QNetworkRequest::ContentTypeHeader,
                   request.blob.mimeType.isEmpty() ? QStringLiteral("audio/webm") : request.blob.mimeType);
    file.setBody(request.blob.data);
    form->append(file);

    // The endpoint path is appended to the normalised base URL.
    QNetworkRequest http(QUrl(*base + QStringLiteral("/api/desktop/transcribe")));
    const QString token = request.authToken.trimmed();
    // The trimmed token is used, and the header is left out when nothing remains.
    if (!token.isEmpty())
        http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = network.post(http, form);
    // The reply now owns the form, which keeps the upload body alive until the reply is deleted.
    form->setParent(reply);
    // The whole exchange is abandoned after the limit, however slowly it trickles.
    QTimer::singleShot(limit, reply, [reply] { reply->abort(); });
    // Resumes once the reply finishes, whether it succeeded, failed or was aborted by the timer.
    co_await reply;
    // Deletion waits for the event loop, and nothing below suspends again, so the reply can still
    // be read for the rest of this function.
    reply->deleteLater();

    // No status means no HTTP answer arrived at all (a connection failure, or an abort before the
    // headers), so the network error text becomes the detail.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(requestFailed(reply->errorString()));
    // The body is read before the status check so that its size can be handed to the cut-off
    // check.
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    // Any status outside 200–299 fails with the table message for that status, with
    // "transcription" as the action named by statuses that lack their own text.
    if (code < 200 || code > 299)
        co_return std::unexpected(
            httpError(code, i18n::englishText(QStringLiteral("error.action.transcription")), texts).message);
    // A reply that broke off or was abandoned after its headers is not the
    // answer, even when what arrived reads as a whole one.
    if (const auto cutOff = replyCutOff(*reply, body.size()))
        co_return std::unexpected(requestFailed(*cutOff));

    // A malformed answer is returned with its own message.
    TranscriptionOutcome outcome = readAnswer(body);
    if (!outcome)
        co_return outcome;
    if (request.copyToClipboard) {
        // A missing writer or a failed copy turns the whole result into a failure, even though the
        // text did arrive.
        if (!clipboard || !clipboard(outcome->text))
            co_return std::unexpected(i18n::englishText(QStringLiteral("error.reason.clipboard_unavailable")));
        outcome->copied = true;
    }
    // The warning is added on every successful fallback dictation, after any warnings from the
    // service.
    outcome->warnings.append(QString::fromUtf8(kFallbackWarning));
    co_return outcome;
}

// A null bridge sends through the fallback client with its default time limit; otherwise the
// native layer handles the request.
QCoro::Task<TranscriptionOutcome> sendTranscription(bridge::Bridge *bridge, QNetworkAccessManager &network,
                                                    TranscriptionRequest request, ClipboardWriter clipboard,
                                                    i18n::Translator texts)
{
    if (bridge == nullptr)
        co_return co_await sendFallbackTranscription(network, std::move(request), std::move(clipboard),
                                                     std::move(texts));
    co_return co_await sendNativeTranscription(*bridge, std::move(request));
}

}  // namespace orvik::ui
