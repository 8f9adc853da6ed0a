/*
 * Turns the native layer's JSON integration report into a DesktopIntegrationState and maps each
 * feature to a level and localized lines. readIntegrationState starts from
 * defaultIntegrationState, and readFeature replaces a feature only where the report holds an
 * object for it, and within that only the fields that are well formed. capabilityLevel,
 * capabilityLevelText and capabilityDescription then read the result for the capability view.
 */
#include "ui/features/settings_screens/capability_report.h"

#include "ui/core/settings/settings.h"

#include <QJsonObject>

namespace orvik::ui {

namespace {

constexpr QLatin1StringView kAvailable("available");
constexpr QLatin1StringView kUnsupported("unsupported");
constexpr QLatin1StringView kNotConfigured("not_configured");

// A non-string and a blank string both come back empty, so callers treat them alike as missing.
QString trimmedText(const QJsonValue &value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

CapabilityFeature readFeature(const QJsonValue &value, const CapabilityFeature &fallback)
{
    // A missing or non-object entry keeps the default feature whole.
    if (!value.isObject())
        return fallback;
    const QJsonObject object = value.toObject();
    CapabilityFeature feature = fallback;
    const QString status = object.value(QLatin1StringView("status")).toString();
    const QJsonValue available = object.value(QLatin1StringView("available"));
    // A known status wins. Otherwise a bool "available" decides:
    // {"status":"active","available":true} becomes "available". An unknown status without a bool
    // keeps the fallback status.
    if (status == kAvailable || status == kUnsupported || status == kNotConfigured) {
        feature.status = status;
    } else if (available.isBool()) {
        // The native side names some working states its own way (the tray
        // is "active"): a feature it reports usable is ready, not missing.
        feature.status = available.toBool() ? kAvailable : kUnsupported;
    }
    // Without a bool, availability follows the resulting status. So {"status":"not_configured"}
    // yields available false even when the fallback was true, while
    // {"status":"unsupported","available":true} keeps both as given.
    feature.available = available.isBool() ? available.toBool() : feature.status == kAvailable;
    const QString reason = trimmedText(object.value(QLatin1StringView("reason")));
    // A blank or absent reason keeps the fallback's sentence, so a default explanation can remain
    // beside a status from the report.
    if (!reason.isEmpty())
        feature.reason = reason;
    return feature;
}

}  // namespace

// Designated initializers must follow the member order of DesktopIntegrationState.
// configuredHotkey comes from defaultHotkey(), and only clipboard copy starts available.
DesktopIntegrationState defaultIntegrationState()
{
    // The native layer's own wording for a build without the integration.
    return {
        .globalHotkey = {false, kUnsupported,
                         QStringLiteral("Global hotkey registration is not active in this build. Use the on-screen "
                                        "microphone button.")},
        .configuredHotkey = defaultHotkey(),
        .tray = {false, kUnsupported, QStringLiteral("System tray mode is not active in this build.")},
        .directPaste = {false, kUnsupported,
                        QStringLiteral("Direct paste into focused applications is not active in this build. Use "
                                       "clipboard copy instead.")},
        .clipboardCopy = {true, kAvailable, QStringLiteral("Clipboard copy is enabled for transcript results.")},
        .secureTokenStorage = {false, kUnsupported,
                               QStringLiteral("OS keychain integration is not active in this build. Session tokens "
                                              "are memory-only for this run.")},
    };
}

DesktopIntegrationState readIntegrationState(const QJsonValue &report)
{
    DesktopIntegrationState state = defaultIntegrationState();
    if (!report.isObject())
        return state;
    const QJsonObject object = report.toObject();
    const QJsonValue hotkey = object.value(QLatin1StringView("globalHotkey"));
    state.globalHotkey = readFeature(hotkey, state.globalHotkey);
    // The configured hotkey is read only from inside the globalHotkey object; a blank value keeps
    // the default.
    if (hotkey.isObject()) {
        const QString configured = trimmedText(hotkey.toObject().value(QLatin1StringView("configuredHotkey")));
        if (!configured.isEmpty())
            state.configuredHotkey = configured;
    }
    state.tray = readFeature(object.value(QLatin1StringView("tray")), state.tray);
    state.directPaste = readFeature(object.value(QLatin1StringView("directPaste")), state.directPaste);
    state.clipboardCopy = readFeature(object.value(QLatin1StringView("clipboardCopy")), state.clipboardCopy);
    state.secureTokenStorage =
        readFeature(object.value(QLatin1StringView("secureTokenStorage")), state.secureTokenStorage);
    return state;
}

// Any status other than "available" and "not_configured", including an empty one, counts as
// Unavailable.
CapabilityLevel capabilityLevel(const CapabilityFeature &feature)
{
    if (feature.status == kAvailable)
        return CapabilityLevel::Ready;
    if (feature.status == kNotConfigured)
        return CapabilityLevel::ActionNeeded;
    return CapabilityLevel::Unavailable;
}

QString capabilityLevelText(CapabilityLevel level, const i18n::Translator &texts)
{
    switch (level) {
    case CapabilityLevel::Ready: return texts.t(QStringLiteral("settings.capabilities.ready"));
    case CapabilityLevel::ActionNeeded: return texts.t(QStringLiteral("settings.capabilities.action_needed"));
    // Unavailable breaks out so the return after the switch serves it and any value outside the
    // enum.
    case CapabilityLevel::Unavailable: break;
    }
    return texts.t(QStringLiteral("settings.capabilities.unavailable"));
}

// The first match wins. "available" status gives no line. A feature marked available under another
// status gives the plain "available" text, or that text with its reason. "not_configured" gives
// the not-configured line, and everything else gives the not-active line. In each case the reason
// is passed through texts.fromEnglish with the reason key prefix.
QString capabilityDescription(const CapabilityFeature &feature, const i18n::Translator &texts)
{
    if (feature.status == kAvailable)
        return {};
    const auto withReason = [&](const char *key) {
        // The native layer words its reasons in English; known ones are shown
        // in the interface language.
        return i18n::fillTemplate(texts.t(QString::fromLatin1(key)), QStringLiteral("{reason}"),
                                  texts.fromEnglish(feature.reason, {QStringLiteral("settings.capabilities.reason.")}));
    };
    if (feature.available) {
        return feature.reason.isEmpty() ? texts.t(QStringLiteral("settings.capabilities.available"))
                                        : withReason("settings.capabilities.available_reason");
    }
    if (feature.status == kNotConfigured)
        return withReason("settings.capabilities.not_configured_reason");
    return withReason("settings.capabilities.not_active_reason");
}

QString capabilityInstructions(HostPlatform platform, const i18n::Translator &texts)
{
    // Mac has its own wording; every other platform shares one text.
    return texts.t(platform == HostPlatform::Mac ? QStringLiteral("settings.capabilities.instructions_macos")
                                                 : QStringLiteral("settings.capabilities.instructions"));
}

}  // namespace orvik::ui
