/*
 * Parses accelerator text into a Hotkey. The text is split on "+", and each piece is trimmed and
 * lowercased for ASCII letters only. Each piece is then either a modifier, OR-ed into the modifier
 * set, or the single key, mapped to a key code. modifier_named and key_code_named hold the
 * accepted spellings in static tables, and every error quotes the offending input through
 * debug_form. Exactly one non-modifier key must appear, while modifiers may repeat and may come
 * before or after it.
 */
#include "src/shell/accelerator.h"

#include "src/shell/debug_form.h"

#include <QHash>

#include <optional>

namespace orvik::native {
namespace {

#if defined(Q_OS_MACOS)
// On macOS every Control spelling selects Super; elsewhere they select Control.
constexpr Hotkey::Modifier kControlSpelling = Hotkey::Super;
#else
constexpr Hotkey::Modifier kControlSpelling = Hotkey::Control;
#endif

std::optional<Hotkey::Modifier> modifier_named(const QString &name)
{
    // Keys are lowercase because segments are lowered before lookup; a name not in this table is
    // tried as a key instead.
    static const QHash<QString, Hotkey::Modifier> modifiers{
        {QStringLiteral("shift"), Hotkey::Shift},        {QStringLiteral("alt"), Hotkey::Alt},
        {QStringLiteral("option"), Hotkey::Alt},         {QStringLiteral("cmd"), Hotkey::Super},
        {QStringLiteral("command"), Hotkey::Super},      {QStringLiteral("meta"), Hotkey::Super},
        {QStringLiteral("super"), Hotkey::Super},        {QStringLiteral("win"), Hotkey::Super},
        {QStringLiteral("ctrl"), kControlSpelling},      {QStringLiteral("control"), kControlSpelling},
        {QStringLiteral("cmdorctrl"), kControlSpelling}, {QStringLiteral("commandorcontrol"), kControlSpelling},
    };
    if (auto it = modifiers.constFind(name); it != modifiers.constEnd())
        return *it;
    return std::nullopt;
}

// Only A to Z change, so "SHIFT" becomes "shift" but letters outside ASCII keep their case and
// cannot match the lowercase tables.
QString ascii_lower(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

std::expected<QString, QString> key_code_named(const QString &name)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("space"), QStringLiteral("Space")},
        {QStringLiteral("enter"), QStringLiteral("Enter")},
        {QStringLiteral("return"), QStringLiteral("Enter")},
        {QStringLiteral("tab"), QStringLiteral("Tab")},
        {QStringLiteral("esc"), QStringLiteral("Escape")},
        {QStringLiteral("escape"), QStringLiteral("Escape")},
        {QStringLiteral("del"), QStringLiteral("Delete")},
        {QStringLiteral("delete"), QStringLiteral("Delete")},
        {QStringLiteral("backspace"), QStringLiteral("Backspace")},
        {QStringLiteral("up"), QStringLiteral("ArrowUp")},
        {QStringLiteral("arrowup"), QStringLiteral("ArrowUp")},
        {QStringLiteral("down"), QStringLiteral("ArrowDown")},
        {QStringLiteral("arrowdown"), QStringLiteral("ArrowDown")},
        {QStringLiteral("left"), QStringLiteral("ArrowLeft")},
        {QStringLiteral("arrowleft"), QStringLiteral("ArrowLeft")},
        {QStringLiteral("right"), QStringLiteral("ArrowRight")},
        {QStringLiteral("arrowright"), QStringLiteral("ArrowRight")},
    };
    if (auto it = named.constFind(name); it != named.constEnd())
        return *it;

    // A single character maps to a key code: "a" gives "KeyA" and "7" gives "Digit7", while any
    // other single character, such as "." or "é", is an error.
    const QList<uint> characters = name.toUcs4();
    if (characters.size() == 1) {
        const char32_t c = characters.front();
        if (c >= U'a' && c <= U'z')
            return QStringLiteral("Key") + QChar(c - U'a' + U'A');
        if (c >= U'0' && c <= U'9')
            return QStringLiteral("Digit") + QChar(c);
        return std::unexpected(QStringLiteral("unsupported key character ") + debug_form(c));
    }
    // Function keys are "f" followed by one or two more characters. The round trip through
    // QString::number rejects forms like "f01", and only 1 to 12 pass, so "f12" gives "F12" while
    // "f13" fails.
    if ((characters.size() == 2 || characters.size() == 3) && characters.front() == U'f') {
        const QString number = name.mid(1);
        bool ok = false;
        const int n = number.toInt(&ok);
        if (ok && n >= 1 && n <= 12 && number == QString::number(n))
            return QStringLiteral("F") + number;
        return std::unexpected(QStringLiteral("unsupported function key ") + debug_form(name));
    }
    return std::unexpected(QStringLiteral("unsupported key ") + debug_form(name));
}

}  // namespace

std::expected<Hotkey, QString> parse_accelerator(const QString &accelerator)
{
    const QString trimmed = accelerator.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(QStringLiteral("hotkey is empty"));

    Hotkey hotkey;
    bool has_key = false;
    // KeepEmptyParts makes "Ctrl++A" or a trailing "+" produce an empty segment that fails, rather
    // than being skipped.
    for (const QString &piece : trimmed.split(QLatin1Char('+'), Qt::KeepEmptyParts)) {
        const QString segment = ascii_lower(piece.trimmed());
        if (segment.isEmpty())
            return std::unexpected(QStringLiteral("empty accelerator segment in ") + debug_form(accelerator));
        if (auto modifier = modifier_named(segment)) {
            // Repeated modifiers merge by OR, so "Shift+shift+A" equals "Shift+A".
            hotkey.modifiers |= *modifier;
            continue;
        }
        // A second key is rejected even when the first was valid, as in "A+B".
        if (has_key)
            return std::unexpected(QStringLiteral("more than one non-modifier key in accelerator ") +
                                   debug_form(accelerator));
        auto code = key_code_named(segment);
        if (!code)
            return std::unexpected(code.error());
        hotkey.code = *code;
        has_key = true;
    }
    // Text made only of modifiers, such as "Ctrl+Shift", lacks a key.
    if (!has_key)
        return std::unexpected(
            QStringLiteral("accelerator %1 has no non-modifier key (e.g. Space, A)").arg(debug_form(accelerator)));
    return hotkey;
}

}  // namespace orvik::native
