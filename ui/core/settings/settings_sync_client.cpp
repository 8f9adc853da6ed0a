#include "ui/core/settings/settings_sync_client.h"

#include "ui/core/base/languages.h"
#include "ui/core/service/service_base_url.h"
#include "ui/core/service/service_request.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace orvik::ui {
namespace {

using namespace Qt::StringLiterals;

constexpr auto kPath = "/api/desktop/settings"_L1;

// Local mode ↔ wire mode; every other value passes unchanged.
constexpr std::pair<QLatin1StringView, QLatin1StringView> kModes[] = {
    {"transcribe_only"_L1, "exact_dictation"_L1},
    {"clean"_L1, "clean_writing"_L1},
};

QJsonValue modeToWire(const QString &mode)
{
    for (const auto &[local, wire] : kModes) {
        if (mode == local)
            return QString(wire);
    }
    return mode;
}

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
    QJsonObject record = settingsToJson(defaultSettings());
    for (const char *field : {"mode", "inputLanguage", "outputLanguage", "pasteBehavior", "autoCopy", "hotkey"}) {
        const QString key = QLatin1StringView(field);
        record.insert(key, fields.contains(key) ? fields.value(key) : QJsonValue(QJsonValue::Null));
    }
    return validateSettings(record);
}

SyncedSettingsOutcome readAnswer(const ServiceReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject())
        return std::unexpected(u"desktop settings response must be an object"_s);
    const QJsonValue settings = document.object().value("settings"_L1);
    if (!settings.isObject())
        return std::unexpected(u"settings must be an object"_s);
    return syncedSettingsFromWire(settings.toObject());
}

// Sends the request and reads the settings the service answers with.
QCoro::Task<SyncedSettingsOutcome> exchange(QNetworkAccessManager &network, ServiceRequest request, QString operation)
{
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
        {u"mode"_s, settings.mode},
        {u"inputLanguage"_s, settings.inputLanguage},
        {u"outputLanguage"_s, settings.outputLanguage},
        {u"pasteBehavior"_s, settings.pasteBehavior},
        {u"autoCopy"_s, settings.autoCopy},
        {u"hotkey"_s, settings.hotkey},
    });
    if (!checked)
        return std::unexpected(checked.error());
    return QJsonObject{
        {u"mode"_s, modeToWire(checked->mode)},
        {u"input_language"_s, checked->inputLanguage},
        {u"output_language"_s, outputLanguageCode(checked->outputLanguage)},
        {u"paste_behavior"_s, checked->pasteBehavior},
        {u"auto_copy"_s, checked->autoCopy},
        {u"hotkey"_s, checked->hotkey},
    };
}

SyncedSettingsOutcome syncedSettingsFromWire(const QJsonObject &wire)
{
    QJsonObject fields;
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
    const QJsonValue autoCopy = wire.value("auto_copy"_L1);
    fields.insert(u"autoCopy"_s, autoCopy.isBool() ? autoCopy.toBool() : true);

    const auto checked = validateSynced(fields);
    if (!checked)
        return std::unexpected(checked.error());
    return syncedSettingsOf(*checked);
}

SettingsSyncClient::SettingsSyncClient(QNetworkAccessManager &network, QString backendUrl)
    : network_(&network), backendUrl_(std::move(backendUrl))
{
}

QCoro::Task<SyncedSettingsOutcome> SettingsSyncClient::getSettings(QString sessionToken)
{
    const auto base = normaliseServiceBaseUrl(backendUrl_);
    if (!base)
        co_return std::unexpected(base.error());
    const QString operation = u"Desktop settings load"_s;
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
    const auto wire = syncedSettingsToWire(settings);
    if (!wire)
        co_return std::unexpected(wire.error());
    const QString operation = u"Desktop settings save"_s;
    ServiceRequest request{.method = "PUT", .url = QUrl(*base + kPath), .token = sessionToken, .body = *wire};
    co_return co_await exchange(*network_, std::move(request), operation);
}

}  // namespace orvik::ui
