#include "ui/features/settings_screens/hotkey_capture_control.h"

#include "ui/core/service/error_text.h"
#include "ui/core/settings/hotkey.h"

#include <QKeyEvent>

namespace orvik::ui {
namespace {

// The letters and digits of the main block by their PC scan code (set 1),
// which Linux passes on as the evdev code: X keycodes are these plus 8 on
// every X server and Wayland compositor that reads evdev. Windows reports
// the scan code itself.
std::optional<QString> positionNamed(quint32 scanCode)
{
    struct Row {
        quint32 first;
        const char *keys;
    };
    static constexpr Row kRows[] = {{0x02, "1234567890"}, {0x10, "QWERTYUIOP"}, {0x1E, "ASDFGHJKL"}, {0x2C, "ZXCVBNM"}};
    for (const Row &row : kRows) {
        const quint32 length = static_cast<quint32>(qstrlen(row.keys));
        if (scanCode >= row.first && scanCode < row.first + length)
            return QString(QLatin1Char(row.keys[scanCode - row.first]));
    }
    return std::nullopt;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Shift: return true;
    default: return false;
    }
}

// The modifier a modifier key adds itself: its own press may not carry it
// yet (X reports the state from before the press).
Qt::KeyboardModifiers ownModifier(int key)
{
    switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Qt::MetaModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    default: return {};
    }
}

struct HeldModifiers {
    QStringList names;        // Ctrl, Alt, the command key, Shift: in that order
    bool typingSafe = false;  // Ctrl, Alt or the command key is held
};

HeldModifiers heldModifiers(Qt::KeyboardModifiers held, HostPlatform platform)
{
    // Qt reports the Mac's Command key as Control and its Control key as Meta.
    const bool mac = platform == HostPlatform::Mac;
    const Qt::KeyboardModifier ctrl = mac ? Qt::MetaModifier : Qt::ControlModifier;
    const Qt::KeyboardModifier command = mac ? Qt::ControlModifier : Qt::MetaModifier;
    // The accelerator spellings both layers accept for the command key.
    const QString commandName = mac                                 ? QStringLiteral("Cmd")
                                : platform == HostPlatform::Windows ? QStringLiteral("Win")
                                                                    : QStringLiteral("Super");
    HeldModifiers out;
    if (held & ctrl)
        out.names << QStringLiteral("Ctrl");
    if (held & Qt::AltModifier)
        out.names << QStringLiteral("Alt");
    if (held & command)
        out.names << commandName;
    out.typingSafe = !out.names.isEmpty();
    if (held & Qt::ShiftModifier)
        out.names << QStringLiteral("Shift");
    return out;
}

}  // namespace

std::optional<QString> hotkeyKeyName(const QKeyEvent &event, HostPlatform platform)
{
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode != 0 && platform == HostPlatform::Linux) {
        if (scanCode > 8) {
            if (auto name = positionNamed(scanCode - 8))
                return name;
        }
    } else if (scanCode != 0 && platform == HostPlatform::Windows) {
        if (auto name = positionNamed(scanCode))
            return name;
    }

    // Without a known position (a Mac, or a synthetic event), the key as the
    // layout reports it; the keys below do not move between layouts.
    const int key = event.key();
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QLatin1Char(static_cast<char>('A' + (key - Qt::Key_A))));
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad)
        return QString(QLatin1Char(static_cast<char>('0' + (key - Qt::Key_0))));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
    switch (key) {
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Return: return QStringLiteral("Enter");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Tab with Shift held
        return QStringLiteral("Tab");
    case Qt::Key_Backspace: return QStringLiteral("Backspace");
    case Qt::Key_Delete: return QStringLiteral("Delete");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    default: return std::nullopt;
    }
}

HotkeyCaptureControl::HotkeyCaptureControl(SettingsHost &host, QWidget *parent, IntervalTimerFactory timers)
    : QPushButton(parent), host_(host), messageTimer_(timers())
{
    setObjectName(QStringLiteral("hotkeyCapture"));
    // The main window leaves Escape to editable fields; this is one.
    setProperty("hotkeyCapture", true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &HotkeyCaptureControl::arm);
    refresh();
}

HotkeyCaptureControl::~HotkeyCaptureControl() = default;

QString HotkeyCaptureControl::translated(const char *key) const
{
    return host_.texts().t(QString::fromLatin1(key));
}

void HotkeyCaptureControl::arm()
{
    if (armed_)
        return;
    armed_ = true;
    refresh();
}

void HotkeyCaptureControl::disarm()
{
    if (!armed_)
        return;
    armed_ = false;
    refresh();
}

void HotkeyCaptureControl::refresh()
{
    if (armed_) {
        setText(translated("settings.hotkey.capture_prompt"));
        setAccessibleName(translated("settings.hotkey.capture_aria"));
        return;
    }
    const QString hotkey = displayHotkey(host_.settings().hotkey);
    setText(hotkey);
    setAccessibleName(i18n::fillTemplate(translated("settings.hotkey.current_aria"), QStringLiteral("{hotkey}"),
                                         host_.texts().embedded(hotkey)));
}

bool HotkeyCaptureControl::event(QEvent *event)
{
    if (armed_) {
        // While armed every key is the user's combination: no shortcut of
        // the window fires and Tab does not move on.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            capture(*key);
            key->accept();
            return true;
        }
    }
    return QPushButton::event(event);
}

void HotkeyCaptureControl::keyPressEvent(QKeyEvent *event)
{
    // Space arms through the button's click; Enter does it here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        arm();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void HotkeyCaptureControl::focusOutEvent(QFocusEvent *event)
{
    disarm();
    QPushButton::focusOutEvent(event);
}

void HotkeyCaptureControl::changeEvent(QEvent *event)
{
    // Switched off (a recording started) it stops listening too.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        disarm();
    QPushButton::changeEvent(event);
}

void HotkeyCaptureControl::capture(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Escape) {
        disarm();
        showMessage(QString());
        return;
    }
    const HostPlatform platform = currentHostPlatform();
    if (isModifierKey(event.key())) {
        const HeldModifiers held = heldModifiers(event.modifiers() | ownModifier(event.key()), platform);
        showMessage(held.names.isEmpty() ? QString() : held.names.join(u'+') + QStringLiteral("+…"));
        return;
    }
    const HeldModifiers held = heldModifiers(event.modifiers(), platform);
    const std::optional<QString> key = hotkeyKeyName(event, platform);
    if (!key) {
        showMessage(translated("settings.hotkey.invalid_key"));
        return;
    }
    if (!held.typingSafe) {
        // A typing key alone (or with Shift) would fire while the user types.
        if (*key == QLatin1StringView("Space")) {
            showMessage(i18n::fillTemplate(translated("settings.hotkey.space_modifier"), QStringLiteral("{key}"),
                                           host_.texts().embedded(*key)));
            return;
        }
        if (key->size() == 1) {
            const i18n::Translator &texts = host_.texts();
            showMessage(
                i18n::fillTemplate(translated("settings.hotkey.shift_warning"),
                                   {{QStringLiteral("{hotkey}"), texts.embedded(QStringLiteral("Shift+") + *key)},
                                    {QStringLiteral("{key}"), texts.embedded(*key)}}));
            return;
        }
    }
    const QString hotkey = (QStringList(held.names) << *key).join(u'+');
    const std::optional<QString> refused = host_.setHotkey(hotkey);
    disarm();
    // A refusal is kept in English by the settings; it is shown in the
    // interface language.
    showMessage(refused ? shownMessage(*refused, host_.texts())
                        : i18n::fillTemplate(translated("settings.hotkey.saved"), QStringLiteral("{hotkey}"),
                                             host_.texts().embedded(hotkey)));
}

void HotkeyCaptureControl::showMessage(const QString &message)
{
    messageTimer_->stop();
    if (!message.isEmpty())
        messageTimer_->start(kMessageMs, [this] {
            messageTimer_->stop();
            showMessage(QString());
        });
    if (message == message_)
        return;
    message_ = message;
    Q_EMIT messageChanged(message_);
}

}  // namespace orvik::ui
