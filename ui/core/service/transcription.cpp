/*
 * Converts between the user interface's transcription types and the JSON of the native
 * transcribe_microphone_audio command. sendNativeTranscription builds the command arguments from a
 * request, invokes the command through the bridge and reads the response object into a result.
 * Reading is lenient: missing or wrongly typed fields become defaults or stay empty rather than
 * failing.
 */
#include "ui/core/service/transcription.h"

#include "ui/core/service/bridge_call.h"

#include <QJsonArray>

#include <cmath>

namespace orvik::ui {
namespace {

double finiteOrZero(const QJsonValue &v)
{
    // A string, a bool or a non-finite number gives 0; for example, "12" as a string gives 0, not
    // 12.
    const double d = v.toDouble(0);
    return v.isDouble() && std::isfinite(d) ? d : 0;
}

std::optional<QString> optionalText(const QJsonValue &v)
{
    // Only a real JSON string counts, so an empty string is kept and a number gives nothing.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

}  // namespace

std::optional<StageTimings> stageTimingsFromJson(const QJsonValue &timings)
{
    if (!timings.isObject())
        return std::nullopt;
    const QJsonObject t = timings.toObject();
    // Each of the five stages is read independently, so a missing stage is 0 while the others keep
    // their values.
    return StageTimings{
        finiteOrZero(t.value(QLatin1StringView("stt_ms"))), finiteOrZero(t.value(QLatin1StringView("metering_ms"))),
        finiteOrZero(t.value(QLatin1StringView("post_pass_ms"))),
        finiteOrZero(t.value(QLatin1StringView("history_ms"))), finiteOrZero(t.value(QLatin1StringView("total_ms")))};
}

TranscriptionResult transcriptionResultFromJson(const QJsonObject &response)
{
    TranscriptionResult r;
    // A missing or non-string text gives an empty string; a missing "copied" reads as false.
    r.text = response.value(QLatin1StringView("text")).toString();
    r.copied = response.value(QLatin1StringView("copied")).toBool();
    for (const QJsonValue &w : response.value(QLatin1StringView("warnings")).toArray())
        r.warnings << w.toString();
    const QJsonValue receipt = response.value(QLatin1StringView("privacyReceipt"));
    if (receipt.isObject())
        r.privacyReceipt = receipt.toObject();
    r.stageTimings = stageTimingsFromJson(response.value(QLatin1StringView("timings")));
    r.provider = optionalText(response.value(QLatin1StringView("provider")));
    r.detectedLanguage = optionalText(response.value(QLatin1StringView("detectedLanguage")));
    return r;
}

QJsonObject transcriptionCommandArgs(const TranscriptionRequest &request)
{
    return {
        {QStringLiteral("audioBase64"), QString::fromLatin1(request.blob.data.toBase64())},
        {QStringLiteral("mimeType"), request.blob.mimeType},
        {QStringLiteral("mode"), request.mode},
        {QStringLiteral("inputLanguage"), request.inputLanguage},
        {QStringLiteral("targetLanguage"), request.targetLanguage},
        {QStringLiteral("copyToClipboard"), request.copyToClipboard},
        {QStringLiteral("backendUrl"), request.backendUrl},
        {QStringLiteral("authToken"), request.authToken},
        {QStringLiteral("customDictionary"), request.customDictionary},
        {QStringLiteral("transcriptionModel"), request.transcriptionModel},
        {QStringLiteral("storeHistory"), request.storeHistory},
    };
}

QCoro::Task<TranscriptionOutcome> sendNativeTranscription(bridge::Bridge &bridge, TranscriptionRequest request)
{
    const bridge::Result result = co_await invokeCommand(bridge, QStringLiteral("transcribe_microphone_audio"),
                                                         transcriptionCommandArgs(request));
    // The bridge's error text is passed through unchanged as the outcome's failure.
    if (!result)
        co_return std::unexpected(result.error());
    // A result that is not an object reads as an empty object, which gives a result made entirely
    // of defaults.
    co_return transcriptionResultFromJson(result->toObject());
}

}  // namespace orvik::ui
