#pragma once
// Hotkey strings as the user interface checks, stores and shows them:
// modifiers and one key joined by "+", stored in a normalised spelling.

#include "ui/core/base/host_platform.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace orvik::ui {

struct Hotkey {
    QString normalised;     // "Alt+Shift+K"
    QStringList modifiers;  // canonical names in canonical order
    QString key;            // canonical key name
};

// Checks a hotkey and gives its parts, or the reason it is refused.
std::expected<Hotkey, QString> validateHotkey(const QJsonValue &value);
std::expected<Hotkey, QString> validateHotkey(const QString &text);

// The normalised spelling, or nothing when the text is not a valid hotkey.
std::optional<QString> normaliseHotkey(const QString &text);

// The text shown to the user: modifier spellings in the platform's words
// ("Cmd" on a Mac, "Win" on Windows, "Super" on Linux), the rest as typed.
// A blank hotkey reads as the platform's default hotkey.
QString displayHotkey(const QString &hotkey, HostPlatform platform = currentHostPlatform());

}  // namespace orvik::ui
