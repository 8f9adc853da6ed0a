/*
 * Turns the HTTP reply to a transcription upload into either the response object for the user
 * interface or one error text. A 2xx status goes to parse_success, which parses the body strictly,
 * checks the member types and rebuilds the object with camelCase names and fixed defaults. Any
 * other status goes to failure_text, which produces a status line plus a reduced form of the
 * service's `detail` when one can be read. Both use parse_json_strict, so a body with duplicated
 * member names counts as unparseable.
 */
#include "src/service/transcription_reply.h"

#include "src/service/http_status.h"
#include "src/service/privacy_receipt.h"
#include "src/service/strict_json.h"

#include <QJsonArray>

namespace orvik::native {
namespace {

// Prefix shared by every parse_success error, so all of them read as one kind of failure.
const QString kParseFailure = QStringLiteral("Could not parse backend transcription response: ");

std::expected<QJsonObject, QString> parse_success(const HttpReply &reply, bool copied)
{
    // A body that could not be read in full fails here, before any parsing is tried.
    if (reply.body_error)
        return std::unexpected(kParseFailure + *reply.body_error);
    auto parsed = parse_json_strict(reply.body);
    if (!parsed)
        return std::unexpected(kParseFailure + parsed.error());
    if (!parsed->isObject())
        return std::unexpected(kParseFailure + QStringLiteral("expected a JSON object"));
    const QJsonObject body = parsed->toObject();

    // Type rules of the reply: `text` is a required string, the optional
    // members may be null, everything unknown is ignored.
    const QJsonValue text = body.value(QLatin1StringView("text"));
    if (!text.isString())
        return std::unexpected(kParseFailure + (text.isUndefined() ? QStringLiteral("missing member `text`")
                                                                   : QStringLiteral("member `text` is not a string")));
    // Absent and null both become null; for a member such as "provider" holding 5, the error reads
    // member `provider` is not a string.
    const auto optional_string = [&](const char *name) -> std::expected<QJsonValue, QString> {
        const QJsonValue v = body.value(QLatin1StringView(name));
        if (v.isUndefined() || v.isNull())
            return QJsonValue(QJsonValue::Null);
        if (!v.isString())
            return std::unexpected(kParseFailure + QStringLiteral("member `%1` is not a string").arg(name));
        return v;
    };
    auto provider = optional_string("provider");
    if (!provider)
        return std::unexpected(provider.error());
    auto detected = optional_string("detected_language");
    if (!detected)
        return std::unexpected(detected.error());

    // Service warnings come first in their order, then the backend notice, then the clipboard
    // notice only when copied; with no service warnings and copied false, the list holds just the
    // backend notice.
    QJsonArray warnings;
    const QJsonValue service_warnings = body.value(QLatin1StringView("warnings"));
    if (service_warnings.isArray()) {
        for (const QJsonValue &w : service_warnings.toArray()) {
            if (!w.isString())
                return std::unexpected(kParseFailure + QStringLiteral("member `warnings` holds a non-string"));
            warnings.append(w);
        }
    } else if (!service_warnings.isUndefined() && !service_warnings.isNull()) {
        return std::unexpected(kParseFailure + QStringLiteral("member `warnings` is not an array"));
    }
    warnings.append(QString::fromUtf8(kBackendNotice));
    if (copied)
        warnings.append(QString::fromUtf8(kClipboardNotice));

    const QJsonValue receipt = body.value(QLatin1StringView("privacy_receipt"));
    // The receipt goes through normalize_privacy_receipt; when that yields nothing, privacyReceipt
    // is null.
    const auto normalized = normalize_privacy_receipt(receipt);
    // Timings pass through untyped: any JSON value the service sends is kept, and only an absent
    // member turns into null.
    const QJsonValue timings = body.value(QLatin1StringView("timings"));

    QJsonObject out;
    out.insert(QLatin1StringView("text"), text);
    // A missing or null provider falls back to "orvik-backend".
    out.insert(QLatin1StringView("provider"),
               provider->isNull() ? QJsonValue(QStringLiteral("orvik-backend")) : *provider);
    out.insert(QLatin1StringView("copied"), copied);
    out.insert(QLatin1StringView("warnings"), warnings);
    out.insert(QLatin1StringView("detectedLanguage"), *detected);
    out.insert(QLatin1StringView("privacyReceipt"),
               normalized ? QJsonValue(*normalized) : QJsonValue(QJsonValue::Null));
    out.insert(QLatin1StringView("timings"), timings.isUndefined() ? QJsonValue(QJsonValue::Null) : timings);
    return out;
}

QString failure_text(const HttpReply &reply)
{
    QString text = QStringLiteral("Transcription failed (%1)").arg(status_line(static_cast<int>(reply.status)));
    // This path never fails. Any problem reading the body, parsing it or finding a string `detail`
    // just drops the detail and keeps the status line.
    if (reply.body_error)
        return text;
    const auto parsed = parse_json_strict(reply.body);
    if (!parsed || !parsed->isObject())
        return text;
    const QJsonValue detail = parsed->toObject().value(QLatin1StringView("detail"));
    if (!detail.isString())
        return text;
    const QString reduced = reduce_detail(detail.toString());
    // When reduce_detail keeps nothing, as with a detail made only of punctuation, no dash
    // separator is added.
    if (!reduced.isEmpty())
        text += QStringLiteral(" \u2014 ") + reduced;
    return text;
}

}  // namespace

QString reduce_detail(const QString &detail)
{
    QString kept;
    int count = 0;
    // Works on code points, so a character outside the BMP counts once and is kept whole. Example:
    // "Bad request: file_too-large!" keeps "Badrequestfile_toolarge", which is 23 characters.
    for (const char32_t c : detail.toUcs4()) {
        // Checked before each character, so once 60 are kept the loop ends without looking at the
        // rest.
        if (count == 60)
            break;
        if (QChar::isLetterOrNumber(c) || c == U'_') {
            kept.append(QChar::fromUcs4(c));
            ++count;
        }
    }
    return kept;
}

std::expected<QJsonObject, QString> read_transcription_reply(const HttpReply &reply, bool copied)
{
    // Only 200 through 299 are success; any other status that reaches here, a redirect included,
    // is a failure.
    if (reply.status >= 200 && reply.status <= 299)
        return parse_success(reply, copied);
    return std::unexpected(failure_text(reply));
}

}  // namespace orvik::native
