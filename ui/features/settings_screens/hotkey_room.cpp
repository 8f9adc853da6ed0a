/*
 * Builds the Hotkey room: the capture control with a hint under it, a behaviour column, a
 * silence-sensitivity column with a detail hint, and a button that resets the hotkey to the
 * default. Each column writes its own field through the host's updateSettings, and the reset goes
 * through setHotkey. All shown state is drawn in refresh. It runs at construction, on every host
 * change and on each capture message, so the widgets mirror the settings instead of keeping values
 * of their own.
 */
#include "ui/features/settings_screens/hotkey_room.h"

#include "ui/core/settings/hotkey.h"
#include "ui/features/settings_screens/hotkey_capture_control.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

class HotkeyRoom final : public QWidget {
public:
    HotkeyRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("hotkeyRoom"));
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);

        addHeading(column, text("settings.hotkey.heading"));
        capture_ = new HotkeyCaptureControl(host_, this);
        column->addWidget(capture_);
        // The hint starts empty; refresh fills it with the capture message or a registration
        // status.
        captureHint_ = addHint(column, QString());
        captureHint_->setObjectName(QStringLiteral("hotkeyCaptureHint"));
        // The signal's text is ignored; refresh reads the message back from capture_->message().
        connect(capture_, &HotkeyCaptureControl::messageChanged, this, [this] { refresh(); });

        addHeading(column, text("settings.hotkey.behavior"));
        behavior_ = new ChoiceColumn(
            text("settings.hotkey.behavior"),
            [this](const QString &value) {
                // Stores the chosen code as it stands: "toggle", "hold" or "auto_stop".
                host_.updateSettings([&value](DesktopSettings &s) { s.hotkeyBehavior = value; });
            },
            this);
        behavior_->addChoice(QStringLiteral("toggle"), text("settings.hotkey.behavior_toggle"));
        behavior_->addChoice(QStringLiteral("hold"), text("settings.hotkey.behavior_hold"));
        behavior_->addChoice(QStringLiteral("auto_stop"), text("settings.hotkey.behavior_auto_stop"));
        column->addWidget(behavior_);
        addHint(column, text("settings.hotkey.behavior_hint"));

        addHeading(column, text("settings.hotkey.silence_sensitivity"));
        sensitivity_ = new ChoiceColumn(
            text("settings.hotkey.silence_sensitivity"),
            [this](const QString &value) {
                host_.updateSettings([&value](DesktopSettings &s) { s.silenceSensitivity = value; });
            },
            this);
        // Each value is part of its translation keys: "short" gives
        // settings.hotkey.silence_short_label here, and refresh builds the matching _detail key
        // from the stored value.
        for (const char *value : {"short", "medium", "long"}) {
            const QString name = QString::fromLatin1(value);
            sensitivity_->addChoice(name,
                                    host_.texts().t(QStringLiteral("settings.hotkey.silence_%1_label").arg(name)));
        }
        column->addWidget(sensitivity_);
        sensitivityHint_ = addHint(column, QString());
        sensitivityHint_->setObjectName(QStringLiteral("silenceSensitivityHint"));

        // The label names the default hotkey as displayHotkey spells it, put into the {hotkey}
        // placeholder once, at construction.
        const QString reset = i18n::fillTemplate(text("settings.hotkey.reset_default"), QStringLiteral("{hotkey}"),
                                                 host_.texts().embedded(displayHotkey(defaultHotkey())));
        auto *resetButton = new QPushButton(reset, this);
        resetButton->setAccessibleName(reset);
        // The reset goes through the same setter that a captured combination uses.
        connect(resetButton, &QPushButton::clicked, this, [this] { host_.setHotkey(defaultHotkey()); });
        column->addWidget(resetButton, 0, Qt::AlignLeading);
        column->addStretch();

        connect(&host_, &SettingsHost::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    QString text(const char *key) const { return host_.texts().t(QString::fromLatin1(key)); }

    void refresh()
    {
        const DesktopSettings &settings = host_.settings();
        // Disabling the room disables the capture control too, and its changeEvent then disarms
        // it. A recording that starts therefore cuts short any capture in progress.
        setEnabled(!host_.recordingActive());
        capture_->refresh();

        // A pending capture message wins. Only when it is empty does the hint show the
        // registration state: a failure first, then success, else the plain capture hint.
        QString hint = capture_->message();
        if (hint.isEmpty())
            hint = text(host_.hotkeyRegistrationFailed() ? "settings.hotkey.registration_failed"
                        : host_.hotkeyRegistered()       ? "settings.hotkey.registered"
                                                         : "settings.hotkey.capture_hint");
        captureHint_->setText(hint);
        capture_->setAccessibleDescription(hint);

        behavior_->setCurrent(settings.hotkeyBehavior);
        sensitivity_->setCurrent(settings.silenceSensitivity);
        // Sensitivity only counts for auto_stop. Under other behaviours it is greyed out, but its
        // choice stays marked.
        sensitivity_->setEnabled(settings.hotkeyBehavior == QLatin1StringView("auto_stop"));
        // The detail key comes from the stored value: "medium" gives
        // settings.hotkey.silence_medium_detail.
        sensitivityHint_->setText(
            host_.texts().t(QStringLiteral("settings.hotkey.silence_%1_detail").arg(settings.silenceSensitivity)));
    }

    SettingsHost &host_;
    HotkeyCaptureControl *capture_;
    QLabel *captureHint_;
    ChoiceColumn *behavior_;
    ChoiceColumn *sensitivity_;
    QLabel *sensitivityHint_;
};

}  // namespace

QWidget *makeHotkeyRoom(SettingsHost &host, QWidget *parent)
{
    return new HotkeyRoom(host, parent);
}

}  // namespace orvik::ui
