#pragma once
// The field that records a new dictation hotkey: activated, it takes the
// next key combination the user presses, names the keys by where they sit
// on the keyboard (so a Hebrew or Russian layout still gives Latin letters)
// and hands the combination to the host's hotkey setter. Each outcome is a
// short message that fades after a few seconds.

#include "ui/core/base/clock.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QPushButton>

#include <memory>
#include <optional>

class QKeyEvent;

namespace orvik::ui {

// The key a press names by its position: "A"–"Z", "0"–"9", "F1"–"F12",
// "Space", "Enter", "Tab", "Backspace", "Delete", "Left", "Right", "Up",
// "Down"; nothing for any other key. On Linux a letter or digit is read
// from the X keycode of its position, whatever the active layout prints.
std::optional<QString> hotkeyKeyName(const QKeyEvent &event, HostPlatform platform = currentHostPlatform());

class HotkeyCaptureControl final : public QPushButton {
    Q_OBJECT
public:
    // How long a message stays.
    static constexpr int kMessageMs = 4000;

    // `timers` makes the timer that clears the message (a Qt timer unless
    // given).
    explicit HotkeyCaptureControl(SettingsHost &host, QWidget *parent = nullptr,
                                  IntervalTimerFactory timers = makeQtIntervalTimer);
    ~HotkeyCaptureControl() override;

    bool armed() const { return armed_; }
    // The latest message, empty when there is none.
    const QString &message() const { return message_; }

    void arm();
    void disarm();
    // Shows the hotkey the settings hold (when not armed).
    void refresh();

Q_SIGNALS:
    void messageChanged(const QString &message);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void capture(const QKeyEvent &event);
    void showMessage(const QString &message);
    QString translated(const char *key) const;

    SettingsHost &host_;
    std::unique_ptr<IntervalTimer> messageTimer_;
    QString message_;
    bool armed_ = false;
};

}  // namespace orvik::ui
