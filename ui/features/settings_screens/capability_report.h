#pragma once
// The desktop integration report as the settings read it: each feature's
// state with a default for whatever the native layer left out or sent
// malformed, and how a feature's state reads in the capability view.

#include "ui/core/base/host_platform.h"
#include "ui/i18n/translator.h"

#include <QJsonValue>
#include <QString>

namespace orvik::ui {

struct CapabilityFeature {
    bool available = false;
    QString status;  // "available", "unsupported" or "not_configured"
    QString reason;

    bool operator==(const CapabilityFeature &) const = default;
};

struct DesktopIntegrationState {
    CapabilityFeature globalHotkey;
    QString configuredHotkey;
    CapabilityFeature tray;
    CapabilityFeature directPaste;
    CapabilityFeature clipboardCopy;
    CapabilityFeature secureTokenStorage;

    bool operator==(const DesktopIntegrationState &) const = default;
};

// What holds until a report arrives.
DesktopIntegrationState defaultIntegrationState();

// Reads a report, falling back to the defaults feature by feature and
// field by field.
DesktopIntegrationState readIntegrationState(const QJsonValue &report);

enum class CapabilityLevel { Ready, ActionNeeded, Unavailable };

CapabilityLevel capabilityLevel(const CapabilityFeature &feature);
// "Ready", "Action needed" or "Unavailable".
QString capabilityLevelText(CapabilityLevel level, const i18n::Translator &texts);
// The line under a feature whose status is not "available"; empty for one
// that is.
QString capabilityDescription(const CapabilityFeature &feature, const i18n::Translator &texts);
// Where to grant access, in the words of the host's settings application.
QString capabilityInstructions(HostPlatform platform, const i18n::Translator &texts);

}  // namespace orvik::ui
