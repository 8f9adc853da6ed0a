/*
 * Translates between SyncedSettings and the service's snake_case JSON and performs the GET and PUT
 * on the settings path. Both directions pass the six values through validateSynced, which overlays
 * them on the default record and runs validateSettings, so only values that validate as settings
 * go out or are handed back. Outgoing values are validated, then renamed, with the mode mapped to
 * its wire name and the output language to its code; incoming ones are renamed back, mapped the
 * other way and validated, then reduced to SyncedSettings. Each call normalises the base URL first
 * and fails before any request when it is unusable.
 */
#include "ui/core/settings/settings_sync_client.h"

#include "ui/core/base/languages.h"
#include "ui/core/service/service_base_url.h"
#include "ui/core/service/service_request.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace orvik::ui {
namespace {
constexpr auto kPath = QLatin1StringView("/api/desktop/settings");

// Local mode ↔ wire mode; every other value passes unchanged.
constexpr std::pair<QLatin1StringView, QLatin1StringView> kModes[] = {
    {QLatin1StringView("transcribe_only"), QLatin1StringView("exact_dictation")},
    {QLatin1StringView("clean"), QLatin1StringView("clean_writing")},
};

QJsonValue modeToWire(const QString &mode)
{
    for (const auto &[local, wire] : kModes) {
        if (mode == local)
            return QString(wire);
    }
    return mode;
}

// A value that is not a string, or an unknown mode, comes back untouched and is left for
// validation to judge.
QJsonValue modeFromWire(const QJsonValue &mode)
{
    for (const auto &[local, wire] : kModes) {
        if (mode.isString() && mode.toString() == wire)
            return QString(local);
    }
    return mode;
}

// The six values overlaid on the default settings and checked as a whole
// record; a member missing from `fields` must fail, so it is set to null.
std::expected<DesktopSettings, QString> validateSynced(const QJsonObject &fields)
{
    // The fields outside the six come from the defaults, so only the synced values can differ from
    // a fresh record.
    QJsonObject record = settingsToJson(defaultSettings());
    for (const char *field : {"mode", "inputLanguage", "outputLanguage", "pasteBehavior", "autoCopy", "hotkey"}) {
        const QString key = QLatin1StringView(field);
        // Without the null, a member the service left out would quietly take its local default.
        record.insert(key, fields.contains(key) ? fields.value(key) : QJsonValue(QJsonValue::Null));
    }
    return validateSettings(record);
}

SyncedSettingsOutcome readAnswer(const ServiceReply &reply)
{
    // A body that is not valid JSON gives a null document, which fails the object check and yields
    // the first error.
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        return std::unexpected(QStringLiteral("desktop settings response must be an object"));
    const QJsonValue settings = document.object().value(QLatin1StringView("settings"));
    if (!settings.isObject())
        return std::unexpected(QStringLiteral("settings must be an object"));
    // Only the "settings" member is read; any other member of the answer is ignored.
    return syncedSettingsFromWire(settings.toObject());
}

// Sends the request and reads the settings the service answers with.
QCoro::Task<SyncedSettingsOutcome> exchange(QNetworkAccessManager &network, ServiceRequest request, QString operation)
{
    // A transport error passes through as it is, a non-success status becomes an error naming the
    // operation, and only a successful reply's body is parsed.
    const auto reply = co_await sendServiceRequest(network, std::move(request), operation);
    if (!reply)
        co_return std::unexpected(reply.error());
    if (!reply->succeeded())
        co_return std::unexpected(serviceStatusError(operation, reply->status));
    co_return readAnswer(*reply);
}

}  // namespace

std::expected<QJsonObject, QString> syncedSettingsToWire(const SyncedSettings &settings)
{
    const auto checked = validateSynced(QJsonObject{
        {QStringLiteral("mode"), settings.mode},
        {QStringLiteral("inputLanguage"), settings.inputLanguage},
        {QStringLiteral("outputLanguage"), settings.outputLanguage},
        {QStringLiteral("pasteBehavior"), settings.pasteBehavior},
        {QStringLiteral("autoCopy"), settings.autoCopy},
        {QStringLiteral("hotkey"), settings.hotkey},
    });
    // The wire object is built from the validated record, not from the input, so each value goes
    // out in the form validation returned.
    if (!checked)
        return std::unexpected(checked.error());
    return QJsonObject{
        {QStringLiteral("mode"), modeToWire(checked->mode)},
        {QStringLiteral("input_language"), checked->inputLanguage},
        {QStringLiteral("output_language"), outputLanguageCode(checked->outputLanguage)},
        {QStringLiteral("paste_behavior"), checked->pasteBehavior},
        {QStringLiteral("auto_copy"), checked->autoCopy},
        {QStringLiteral("hotkey"), checked->hotkey},
    };
}

SyncedSettingsOutcome syncedSettingsFromWire(const QJsonObject &wire)
{
    QJsonObject fields;
    // Only a key the wire object has is copied; validateSynced turns each absent one into null.
    const auto copy = [&](const char *from, const char *to, auto &&map) {
        const QString key = QLatin1StringView(from);
        if (wire.contains(key))
            fields.insert(QLatin1StringView(to), map(wire.value(key)));
    };
    const auto same = [](const QJsonValue &value) { return value; };
    copy("mode", "mode", modeFromWire);
    copy("input_language", "inputLanguage", same);
    copy("output_language", "outputLanguage", [](const QJsonValue &value) {
        return value.isString() ? QJsonValue(outputLanguageName(value.toString())) : value;
    });
    copy("paste_behavior", "pasteBehavior", same);
    copy("hotkey", "hotkey", same);
    const QJsonValue autoCopy = wire.value(QLatin1StringView("auto_copy"));
    // Unlike the other five, auto_copy never reaches validation as null or as a wrong type.
    fields.insert(QStringLiteral("autoCopy"), autoCopy.isBool() ? autoCopy.toBool() : true);

    const auto checked = validateSynced(fields);
    if (!checked)
        return std::unexpected(checked.error());
    // Only the synced values of the full validated record are kept.
    return syncedSettingsOf(*checked);
}

SettingsSyncClient::SettingsSyncClient(QNetworkAccessManager &network, QString backendUrl)
    : network_(&network), backendUrl_(std::move(backendUrl))
{
}

QCoro::Task<SyncedSettingsOutcome> SettingsSyncClient::getSettings(QString sessionToken)
{
    // The URL is normalised on every call, so an unusable base fails the call before anything is
    // sent.
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    if (!base)
        co_return std::unexpected(base.error());
    const QString operation = QStringLiteral("Desktop settings load");
    // Built apart from the co_await: g++ 12 destroys brace-initialised
    // temporaries inside a co_await expression twice.
    ServiceRequest request{.method = "GET", .url = QUrl(*base + kPath), .token = sessionToken, .body = std::nullopt};
    co_return co_await exchange(*network_, std::move(request), operation);
}

QCoro::Task<SyncedSettingsOutcome> SettingsSyncClient::updateSettings(QString sessionToken, SyncedSettings settings)
{
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    if (!base)
        co_return std::unexpected(base.error());
    // Local values that fail validation are never sent; the caller gets the validation error, just
    // as it would get a failed request.
    const auto wire = syncedSettingsToWire(settings);
    if (!wire)
        co_return std::unexpected(wire.error());
    const QString operation = QStringLiteral("Desktop settings save");
    ServiceRequest request{.method = "PUT", .url = QUrl(*base + kPath), .token = sessionToken, .body = *wire};
    co_return co_await exchange(*network_, std::move(request), operation);
}

}  // namespace orvik::ui
