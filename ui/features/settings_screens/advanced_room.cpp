/*
 * Builds the Advanced room: developer fields (in developer builds), four settings switches, the
 * service status, a two-press reset button, and slots for features built elsewhere (Telegram,
 * compose, backup, app suggestions, plus the capability and latency views in developer builds).
 * The switches write DesktopSettings fields through member pointers. One refresh lambda reads the
 * settings back into them on each SettingsHost::changed, with the boxes' signals blocked so the
 * write-back does not loop. The developer section hands out its own refresh through a reference
 * parameter, and the room's refresh calls it when it is set. ResetSettingsButton asks the host to
 * reset everything only on a second press made within kConfirmMs of the first.
 */
#include "ui/features/settings_screens/advanced_room.h"

#include "ui/core/base/build_config.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/app_rules/app_suggestion_settings.h"
#include "ui/features/backup/backup_view.h"
#include "ui/features/compose/compose_entry.h"
#include "ui/features/inbox/telegram_panel.h"
#include "ui/features/settings_screens/capability_view.h"
#include "ui/features/settings_screens/latency_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvik::ui {

namespace {

QLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionHeading"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

// The subdued style property marks the label as secondary text under its control.
QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    setStyleProperty(label, "subdued", true);
    return label;
}

// An empty place for a feature that is built elsewhere and fills it in.
QWidget *featureSlot(const QString &objectName, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(objectName);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    return slot;
}

// Ties a checkbox to the bool field it edits. lockedWhileRecording disables the box while a
// recording is active.
struct Switch {
    QCheckBox *box;
    bool DesktopSettings::*field;
    bool lockedWhileRecording;
};

// Unknown, and any value outside the listed cases, falls through to the "unknown" text.
QString serviceStatusText(ServiceStatus status, const i18n::Translator &texts)
{
    switch (status) {
    case ServiceStatus::Connected: return texts.t(QStringLiteral("settings.advanced.connected"));
    case ServiceStatus::Unreachable: return texts.t(QStringLiteral("settings.advanced.unreachable"));
    case ServiceStatus::Unknown: break;
    }
    return texts.t(QStringLiteral("settings.advanced.unknown"));
}

// The base URL and session token typed by hand. Each takes effect when the
// field is left, so a half-typed address never ends the session.
QWidget *developerOptions(SettingsHost &host, QWidget *parent, std::function<void()> &refresh)
{
    // refresh is an out parameter: this function assigns the caller's std::function, which the
    // room's refresh later calls.
    const i18n::Translator &texts = host.texts();
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("developerOptions"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionHeading(texts.t(QStringLiteral("settings.capability.developer_options")), section));
    layout->addWidget(hintLabel(texts.t(QStringLiteral("settings.developer.description")), section));

    // Each field gets a label that is its buddy and that also supplies its accessible name.
    const auto field = [&](const char *key) {
        auto *label = new QLabel(texts.t(QString::fromLatin1(key)), section);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto *edit = new QLineEdit(section);
        edit->setAccessibleName(label->text());
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        return edit;
    };
    QLineEdit *url = field("settings.developer.backend_url");
    url->setObjectName(QStringLiteral("developerBackendUrl"));
    QLineEdit *token = field("settings.developer.session_token");
    token->setObjectName(QStringLiteral("developerSessionToken"));
    token->setEchoMode(QLineEdit::Password);

    // The address is trimmed before use, and an address equal to the stored one does nothing. A
    // true result from updateSettings means the change was refused. Otherwise the account is told
    // the stored value, not the raw text.
    QObject::connect(url, &QLineEdit::editingFinished, section, [&host, url] {
        const QString typed = url->text().trimmed();
        if (typed == host.settings().backendUrl)
            return;
        if (host.updateSettings([&typed](DesktopSettings &s) { s.backendUrl = typed; })) {
            url->setText(host.settings().backendUrl);  // refused: the address in use stays
            return;
        }
        host.account().setBackendUrlByHand(host.settings().backendUrl);
    });
    QObject::connect(token, &QLineEdit::editingFinished, section, [&host, token] {
        // Only a token that differs from the session's after trimming is handed to the account.
        if (token->text().trimmed() != host.account().sessionToken())
            host.account().setSessionTokenByHand(token->text());
    });

    // Both fields are locked while recording. A focused field is not overwritten, so refreshes
    // never replace what the user is typing.
    refresh = [&host, url, token] {
        const bool recording = host.recordingActive();
        for (QLineEdit *edit : {url, token}) {
            edit->setEnabled(!recording);
        }
        if (!url->hasFocus())
            url->setText(host.settings().backendUrl);
        if (!token->hasFocus())
            token->setText(host.account().sessionToken());
    };
    return section;
}

}  // namespace

ResetSettingsButton::ResetSettingsButton(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("resetSettings"));
    // The red style applies only while the button's danger property is true, which setConfirming
    // ties to the confirming state.
    setStyleSheet(QStringLiteral("QPushButton[danger=\"true\"] { background: #C0392B; color: #FFFFFF;"
                                 " border-color: #C0392B; }"
                                 "QLabel#resetWarning { color: #A93226; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("resetSettingsButton"));
    warning_ = new QLabel(host_.texts().t(QStringLiteral("settings.advanced.reset_warning")), this);
    warning_->setObjectName(QStringLiteral("resetWarning"));
    warning_->setWordWrap(true);
    warning_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(button_);
    layout->addWidget(warning_, 1);
    // A single-shot timer: the first press starts it, and if it runs out before a second press,
    // the button drops back to its normal state.
    revert_ = new QTimer(this);
    revert_->setObjectName(QStringLiteral("resetRevertTimer"));
    revert_->setSingleShot(true);
    revert_->setInterval(kConfirmMs);
    connect(revert_, &QTimer::timeout, this, [this] { setConfirming(false); });
    connect(button_, &QPushButton::clicked, this, &ResetSettingsButton::press);
    setConfirming(false);
}

// First press: switch to confirming and start the timer. A second press before the timeout stops
// the timer and resets everything. For example, a press followed by no second press for kConfirmMs
// leaves the button back at "reset all".
void ResetSettingsButton::press()
{
    if (!confirming_) {
        setConfirming(true);
        revert_->start();
        return;
    }
    // Stopped first, so no revert is still pending when the reset begins.
    revert_->stop();
    // The window starts again from the defaults; this room goes with it.
    host_.resetAllSettings();
}

void ResetSettingsButton::setConfirming(bool confirming)
{
    confirming_ = confirming;
    const QString text = host_.texts().t(confirming ? QStringLiteral("settings.advanced.reset_confirm")
                                                    : QStringLiteral("settings.advanced.reset_all"));
    button_->setText(text);
    button_->setAccessibleName(text);
    // The warning is read out as the description only while confirmation is pending.
    button_->setAccessibleDescription(confirming ? warning_->text() : QString());
    setStyleProperty(button_, "danger", confirming);
    warning_->setVisible(confirming);
}

QWidget *makeAdvancedRoom(SettingsHost &host, QWidget *parent)
{
    const i18n::Translator &texts = host.texts();
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    auto *room = new QWidget(parent);
    room->setObjectName(QStringLiteral("connectedAdvancedRoom"));
    auto *layout = new QVBoxLayout(room);
    layout->setSpacing(10);

    // This stays empty outside developer builds. It must be assigned before the refresh lambda
    // below copies it by value.
    std::function<void()> refreshDeveloper;
    if (developerBuild())
        layout->addWidget(developerOptions(host, room, refreshDeveloper));

    layout->addWidget(sectionHeading(t("settings.advanced.heading"), room));
    // addSwitch appends to this list by reference; the refresh lambda then takes its own copy
    // after all four switches exist.
    QList<Switch> switches;
    const auto addSwitch = [&](const QString &text, const QString &hint, const char *objectName,
                               bool DesktopSettings::*field, bool lockedWhileRecording) {
        auto *box = new QCheckBox(text, room);
        box->setObjectName(QString::fromLatin1(objectName));
        box->setAccessibleName(text);
        box->setAccessibleDescription(hint);
        layout->addWidget(box);
        layout->addWidget(hintLabel(hint, room));
        // Each toggle writes its one field through the member pointer, and the result of
        // updateSettings is not checked.
        QObject::connect(box, &QCheckBox::toggled, room, [&host, field](bool on) {
            host.updateSettings([field, on](DesktopSettings &s) { s.*field = on; });
        });
        switches.append({box, field, lockedWhileRecording});
    };
    // Only the live transcript switch is locked while recording.
    addSwitch(t("settings.advanced.live_transcript") + QLatin1Char(' ') + t("settings.advanced.experimental"),
              t("settings.advanced.live_transcript_hint") + QLatin1Char(' ') +
                  t("settings.advanced.live_transcript_history_hint"),
              "liveTranscript", &DesktopSettings::streamingTranscription, true);
    // The switch's own hint has no English text; the literal hint is the one
    // that tells what turning it off does.
    addSwitch(t("settings.advanced.voice_commands"), t("settings.advanced.voice_commands_literal_hint"),
              "voiceCommands", &DesktopSettings::voiceCommandsEnabled, false);
    addSwitch(t("settings.advanced.quiet_setting"), t("settings.advanced.quiet_setting_hint"), "quietSetting",
              &DesktopSettings::quietModeEnabled, false);
    addSwitch(t("settings.advanced.more_rewrites"), t("settings.advanced.more_rewrites_hint"), "moreRewrites",
              &DesktopSettings::showAdvancedSmartTransforms, false);

    auto *statusRow = new QHBoxLayout;
    auto *statusName = new QLabel(t("settings.advanced.service_status"), room);
    statusName->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *status = new QLabel(room);
    status->setObjectName(QStringLiteral("serviceStatus"));
    statusRow->addWidget(statusName, 1);
    statusRow->addWidget(status);
    layout->addLayout(statusRow);

    layout->addWidget(new ResetSettingsButton(host, room));

    // The Telegram slot is filled right away; the compose and backup slots are created first and
    // then found again by object name to be filled.
    QWidget *telegram = featureSlot(QStringLiteral("telegramSlot"), room);
    telegram->layout()->addWidget(new TelegramPanel(host, telegram));
    layout->addWidget(telegram);
    for (const char *slot : {"composeSlot", "backupSlot"})
        layout->addWidget(featureSlot(QString::fromLatin1(slot), room));
    auto *compose = room->findChild<QWidget *>(QStringLiteral("composeSlot"));
    compose->layout()->addWidget(makeComposeEntry(host, compose));
    auto *backup = room->findChild<QWidget *>(QStringLiteral("backupSlot"));
    backup->layout()->addWidget(new BackupView(host, backup));
    layout->addWidget(new AppSuggestionSettings(host, room));

    // The capability and latency views are added only in developer builds.
    if (developerBuild()) {
        layout->addWidget(new CapabilityView(host, room));
        layout->addWidget(new LatencyPanel(host, room));
    }
    layout->addStretch(1);

    // Copies the switches and the developer refresh at this point, so both must be complete before
    // this line.
    const auto refresh = [&host, switches, status, refreshDeveloper] {
        const DesktopSettings &settings = host.settings();
        for (const Switch &s : switches) {
            // Without the blocker, setChecked would emit toggled, call updateSettings and raise
            // changed, which would run this refresh again.
            const QSignalBlocker quiet(s.box);
            s.box->setChecked(settings.*(s.field));
            // A box is disabled only when it is locked while recording and a recording is active.
            s.box->setEnabled(!(s.lockedWhileRecording && host.recordingActive()));
        }
        status->setText(serviceStatusText(host.serviceStatus(), host.texts()));
        // The accessible name joins the row's title and the status, so the value is not read out
        // without context.
        status->setAccessibleName(host.texts().t(QStringLiteral("settings.advanced.service_status")) +
                                  QStringLiteral(": ") + status->text());
        if (refreshDeveloper)
            refreshDeveloper();
    };
    QObject::connect(&host, &SettingsHost::changed, room, refresh);
    // One call to fill the initial state; later updates come through changed.
    refresh();
    return room;
}

}  // namespace orvik::ui
