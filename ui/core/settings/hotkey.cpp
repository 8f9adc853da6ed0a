/*
 * Checks, normalises and displays hotkey strings made of modifiers and one key joined by "+".
 * validateHotkey splits the text and looks up each part, case-insensitively, first in a modifier
 * alias table and then in a key name table. It refuses duplicates, a second key, a missing key and
 * CommandOrControl mixed with Ctrl or Cmd, then sorts the modifiers into kModifierOrder and joins
 * them with the key. normaliseHotkey keeps only the normalised text. displayHotkey is separate and
 * lenient: it performs no validation and only rewrites modifier spellings for the platform.
 */
#include "ui/core/settings/hotkey.h"

#include "ui/core/settings/settings.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace orvik::ui {
namespace {
// Canonical modifier names, in the order the normalised form lists them.
constexpr std::array<QLatin1StringView, 6> kModifierOrder{
    QLatin1StringView("CommandOrControl"),
    QLatin1StringView("Ctrl"),
    QLatin1StringView("Cmd"),
    QLatin1StringView("Alt"),
    QLatin1StringView("Shift"),
    QLatin1StringView("Super"),
};

// Expects an already lower-cased part; an unknown spelling gives an empty string, which the caller
// reads as "not a modifier".
QString canonicalModifier(const QString &lowered)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("ctrl"), QStringLiteral("Ctrl")},
        {QStringLiteral("control"), QStringLiteral("Ctrl")},
        {QStringLiteral("cmd"), QStringLiteral("Cmd")},
        {QStringLiteral("command"), QStringLiteral("Cmd")},
        {QStringLiteral("meta"), QStringLiteral("Cmd")},
        {QStringLiteral("commandorcontrol"), QStringLiteral("CommandOrControl")},
        {QStringLiteral("cmdorctrl"), QStringLiteral("CommandOrControl")},
        {QStringLiteral("cmdorcontrol"), QStringLiteral("CommandOrControl")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},
        {QStringLiteral("option"), QStringLiteral("Alt")},
        {QStringLiteral("opt"), QStringLiteral("Alt")},
        {QStringLiteral("shift"), QStringLiteral("Shift")},
        {QStringLiteral("super"), QStringLiteral("Super")},
        {QStringLiteral("win"), QStringLiteral("Super")},
        {QStringLiteral("windows"), QStringLiteral("Super")},
    };
    return aliases.value(lowered);
}

// Lower-cased spelling → canonical key name.
const QHash<QString, QString> &keyNames()
{
    // Built once on first use; as a function-local static, its initialisation is thread-safe.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        // Each canonical name is keyed by its lower-case spelling, so "pageup" finds "PageUp".
        auto add = [&map](const QString &name) { map.insert(name.toLower(), name); };
        for (char c = 'A'; c <= 'Z'; ++c)
            add(QString(QLatin1Char(c)));
        for (char c = '0'; c <= '9'; ++c)
            add(QString(QLatin1Char(c)));
        for (int i = 1; i <= 24; ++i)
            add(QStringLiteral("F") + QString::number(i));
        for (int i = 0; i <= 9; ++i)
            add(QStringLiteral("Numpad") + QString::number(i));
        // clang-format off
        for (const char *name :
             {"Space", "Tab", "Enter", "Escape", "Backspace", "Delete", "Insert", "Up", "Down", "Left", "Right",
              "Home", "End", "PageUp", "PageDown", "Plus", "Minus", "Equal", "BracketLeft", "BracketRight",
              "Backslash", "Slash", "Semicolon", "Quote", "Comma", "Period", "Backquote", "PrintScreen",
              "ScrollLock", "Pause", "NumLock", "CapsLock", "AudioVolumeUp", "AudioVolumeDown", "AudioVolumeMute",
              "MediaPlayPause", "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "NumpadAdd", "NumpadSubtract",
              "NumpadMultiply", "NumpadDivide", "NumpadDecimal", "NumpadEnter"})
            // clang-format on
            add(QString::fromLatin1(name));
        // These are extra spellings that map onto names already in the table.
        map.insert(QStringLiteral("return"), QStringLiteral("Enter"));
        map.insert(QStringLiteral("esc"), QStringLiteral("Escape"));
        map.insert(QStringLiteral("spacebar"), QStringLiteral("Space"));
        return map;
    }();
    return names;
}

// Empty pieces are dropped, so "Alt++K" gives ["Alt", "K"]; a plus sign can therefore never be a
// key, and "Plus" names it instead.
QStringList splitParts(const QString &text)
{
    QStringList parts;
    for (const QString &part : text.split(u'+')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

}  // namespace

std::expected<Hotkey, QString> validateHotkey(const QJsonValue &value)
{
    if (!value.isString())
        return std::unexpected(QStringLiteral("Hotkey must be a string"));
    return validateHotkey(value.toString());
}

std::expected<Hotkey, QString> validateHotkey(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(QStringLiteral("Hotkey must be non-empty"));

    const QStringList parts = splitParts(trimmed);
    // "K" alone or "Alt+" gives fewer than two parts and is refused here, before any lookup.
    if (parts.size() < 2)
        return std::unexpected(QStringLiteral("Hotkey must contain at least one modifier and one key, joined by '+'"));

    QStringList modifiers;
    QString key;
    for (const QString &part : parts) {
        const QString lowered = part.toLower();
        if (const QString modifier = canonicalModifier(lowered); !modifier.isEmpty()) {
            // "Ctrl+Control+K" is refused here as "Duplicate modifier: Ctrl", because both
            // spellings map to the same canonical name.
            if (modifiers.contains(modifier))
                return std::unexpected(QStringLiteral("Duplicate modifier: ") + modifier);
            modifiers.append(modifier);
            continue;
        }
        // A part that is not a modifier is taken as the key, so a second such part is refused,
        // even when it would be an unknown key.
        if (!key.isEmpty())
            return std::unexpected(
                QStringLiteral("Multiple non-modifier keys found: \"%1\" and \"%2\"").arg(key, part));
        const auto found = keyNames().constFind(lowered);
        if (found == keyNames().constEnd())
            return std::unexpected(QStringLiteral("Unknown key: \"%1\"").arg(part));
        // The stored key is the canonical spelling, so "k" becomes "K".
        key = *found;
    }

    // An all-modifier hotkey such as "Ctrl+Alt" ends the loop without a key.
    if (key.isEmpty())
        return std::unexpected(QStringLiteral("No non-modifier key found"));
    if (modifiers.isEmpty())
        return std::unexpected(QStringLiteral("At least one modifier is required"));
    if (modifiers.contains(QStringLiteral("CommandOrControl")) &&
        (modifiers.contains(QStringLiteral("Ctrl")) || modifiers.contains(QStringLiteral("Cmd"))))
        return std::unexpected(QStringLiteral("CommandOrControl cannot be combined with Ctrl or Cmd"));

    // Modifiers are sorted by their position in kModifierOrder, so "shift+k+alt" becomes
    // "Alt+Shift+K" whatever order the parts were typed in.
    std::ranges::sort(modifiers, {}, [](const QString &name) {
        return std::ranges::find_if(kModifierOrder, [&](QLatin1StringView known) { return known == name; }) -
               kModifierOrder.begin();
    });
    Hotkey hotkey{.normalised = (QStringList(modifiers) << key).join(u'+'), .modifiers = modifiers, .key = key};
    return hotkey;
}

std::optional<QString> normaliseHotkey(const QString &text)
{
    auto hotkey = validateHotkey(text);
    if (!hotkey)
        return std::nullopt;
    return hotkey->normalised;
}

QString displayHotkey(const QString &hotkey, HostPlatform platform)
{
    // A blank hotkey shows the platform's default hotkey rather than an empty text.
    if (hotkey.trimmed().isEmpty())
        return defaultHotkey(platform);
    const bool mac = platform == HostPlatform::Mac;
    const QString commandKey = mac                                 ? QStringLiteral("Cmd")
                               : platform == HostPlatform::Windows ? QStringLiteral("Win")
                                                                   : QStringLiteral("Super");
    QStringList shown;
    // Parts are mapped one by one without validation, and empty parts are kept; on Windows,
    // "CmdOrCtrl+meta+k" shows as "Ctrl+Win+k", while on a Mac it shows as "Cmd+Cmd+k".
    for (const QString &raw : hotkey.split(u'+')) {
        const QString part = raw.trimmed();
        const QString lowered = part.toLower();
        if (lowered == QLatin1StringView("commandorcontrol") || lowered == QLatin1StringView("cmdorctrl") ||
            lowered == QLatin1StringView("cmdorcontrol"))
            shown.append(mac ? QStringLiteral("Cmd") : QStringLiteral("Ctrl"));
        else if (lowered == QLatin1StringView("control") || lowered == QLatin1StringView("ctrl"))
            shown.append(QStringLiteral("Ctrl"));
        else if (lowered == QLatin1StringView("cmd") || lowered == QLatin1StringView("command") ||
                 lowered == QLatin1StringView("meta") || lowered == QLatin1StringView("super") ||
                 lowered == QLatin1StringView("win") || lowered == QLatin1StringView("windows"))
            shown.append(commandKey);
        else if (lowered == QLatin1StringView("option") || lowered == QLatin1StringView("opt"))
            shown.append(QStringLiteral("Alt"));
        else
            shown.append(part);
    }
    return shown.join(u'+');
}

}  // namespace orvik::ui
