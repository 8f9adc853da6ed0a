#include "ui/core/settings/hotkey.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace orvik::ui {
namespace {

using namespace Qt::StringLiterals;

// Canonical modifier names, in the order the normalised form lists them.
constexpr std::array<QLatin1StringView, 6> kModifierOrder{
    "CommandOrControl"_L1, "Ctrl"_L1, "Cmd"_L1, "Alt"_L1, "Shift"_L1, "Super"_L1,
};

QString canonicalModifier(const QString &lowered)
{
    static const QHash<QString, QString> aliases{
        {u"ctrl"_s, u"Ctrl"_s},
        {u"control"_s, u"Ctrl"_s},
        {u"cmd"_s, u"Cmd"_s},
        {u"command"_s, u"Cmd"_s},
        {u"meta"_s, u"Cmd"_s},
        {u"commandorcontrol"_s, u"CommandOrControl"_s},
        {u"cmdorctrl"_s, u"CommandOrControl"_s},
        {u"cmdorcontrol"_s, u"CommandOrControl"_s},
        {u"alt"_s, u"Alt"_s},
        {u"option"_s, u"Alt"_s},
        {u"opt"_s, u"Alt"_s},
        {u"shift"_s, u"Shift"_s},
        {u"super"_s, u"Super"_s},
        {u"win"_s, u"Super"_s},
        {u"windows"_s, u"Super"_s},
    };
    return aliases.value(lowered);
}

// Lower-cased spelling → canonical key name.
const QHash<QString, QString> &keyNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        auto add = [&map](const QString &name) { map.insert(name.toLower(), name); };
        for (char c = 'A'; c <= 'Z'; ++c)
            add(QString(QLatin1Char(c)));
        for (char c = '0'; c <= '9'; ++c)
            add(QString(QLatin1Char(c)));
        for (int i = 1; i <= 24; ++i)
            add(u"F"_s + QString::number(i));
        for (int i = 0; i <= 9; ++i)
            add(u"Numpad"_s + QString::number(i));
        for (const char *name :
             {"Space", "Tab", "Enter", "Escape", "Backspace", "Delete", "Insert", "Up", "Down", "Left", "Right",
              "Home", "End", "PageUp", "PageDown", "Plus", "Minus", "Equal", "BracketLeft", "BracketRight",
              "Backslash", "Slash", "Semicolon", "Quote", "Comma", "Period", "Backquote", "PrintScreen",
              "ScrollLock", "Pause", "NumLock", "CapsLock", "AudioVolumeUp", "AudioVolumeDown", "AudioVolumeMute",
              "MediaPlayPause", "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "NumpadAdd", "NumpadSubtract",
              "NumpadMultiply", "NumpadDivide", "NumpadDecimal", "NumpadEnter"})
            add(QString::fromLatin1(name));
        map.insert(u"return"_s, u"Enter"_s);
        map.insert(u"esc"_s, u"Escape"_s);
        map.insert(u"spacebar"_s, u"Space"_s);
        return map;
    }();
    return names;
}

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
        return std::unexpected(u"Hotkey must be a string"_s);
    return validateHotkey(value.toString());
}

std::expected<Hotkey, QString> validateHotkey(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(u"Hotkey must be non-empty"_s);

    const QStringList parts = splitParts(trimmed);
    if (parts.size() < 2)
        return std::unexpected(u"Hotkey must contain at least one modifier and one key, joined by '+'"_s);

    QStringList modifiers;
    QString key;
    for (const QString &part : parts) {
        const QString lowered = part.toLower();
        if (const QString modifier = canonicalModifier(lowered); !modifier.isEmpty()) {
            if (modifiers.contains(modifier))
                return std::unexpected(u"Duplicate modifier: "_s + modifier);
            modifiers.append(modifier);
            continue;
        }
        if (!key.isEmpty())
            return std::unexpected(u"Multiple non-modifier keys found: \"%1\" and \"%2\""_s.arg(key, part));
        const auto found = keyNames().constFind(lowered);
        if (found == keyNames().constEnd())
            return std::unexpected(u"Unknown key: \"%1\""_s.arg(part));
        key = *found;
    }

    if (key.isEmpty())
        return std::unexpected(u"No non-modifier key found"_s);
    if (modifiers.isEmpty())
        return std::unexpected(u"At least one modifier is required"_s);
    if (modifiers.contains(u"CommandOrControl"_s) &&
        (modifiers.contains(u"Ctrl"_s) || modifiers.contains(u"Cmd"_s)))
        return std::unexpected(u"CommandOrControl cannot be combined with Ctrl or Cmd"_s);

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
    if (hotkey.trimmed().isEmpty())
        return u"Alt+Space"_s;
    const bool mac = platform == HostPlatform::Mac;
    const QString commandKey = mac                                   ? u"Cmd"_s
                               : platform == HostPlatform::Windows ? u"Win"_s
                                                                   : u"Super"_s;
    QStringList shown;
    for (const QString &raw : hotkey.split(u'+')) {
        const QString part = raw.trimmed();
        const QString lowered = part.toLower();
        if (lowered == "commandorcontrol"_L1 || lowered == "cmdorctrl"_L1 || lowered == "cmdorcontrol"_L1)
            shown.append(mac ? u"Cmd"_s : u"Ctrl"_s);
        else if (lowered == "control"_L1 || lowered == "ctrl"_L1)
            shown.append(u"Ctrl"_s);
        else if (lowered == "cmd"_L1 || lowered == "command"_L1 || lowered == "meta"_L1 || lowered == "super"_L1 ||
                 lowered == "win"_L1 || lowered == "windows"_L1)
            shown.append(commandKey);
        else if (lowered == "option"_L1 || lowered == "opt"_L1)
            shown.append(u"Alt"_s);
        else
            shown.append(part);
    }
    return shown.join(u'+');
}

}  // namespace orvik::ui
