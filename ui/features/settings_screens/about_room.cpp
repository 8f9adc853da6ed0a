/*
 * Builds the About room as a plain widget tree: a version row, a slot that holds the update row
 * only when the host has update state, and three buttons that open the shortcuts dialog, the
 * changelog and the privacy policy. Every connection uses the room as its context object, so none
 * of them fires once the room is destroyed. The version text is written by a refresh that runs
 * once at the end and again on each SettingsHost::changed. When the host reports an empty version,
 * the label is hidden instead of showing a half-filled line.
 */
#include "ui/features/settings_screens/about_room.h"

#include "ui/core/base/build_config.h"
#include "ui/features/settings_screens/shortcuts_dialog.h"
#include "ui/features/updates/update_row.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvik::ui {

QWidget *makeAboutRoom(SettingsHost &host, QWidget *parent)
{
    const i18n::Translator &texts = host.texts();
    // t captures the translator by reference, so it is used only while the room is being built;
    // the refresh lambda below asks the host for the translator on every call.
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    auto *room = new QWidget(parent);
    room->setObjectName(QStringLiteral("aboutRoom"));
    auto *layout = new QVBoxLayout(room);
    layout->setSpacing(10);

    auto *versionRow = new QHBoxLayout;
    auto *versionName = new QLabel(t("settings.about.version"), room);
    versionName->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *version = new QLabel(room);
    version->setObjectName(QStringLiteral("appVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionRow->addWidget(versionName, 1);
    versionRow->addWidget(version);
    layout->addLayout(versionRow);

    auto *updateSlot = new QWidget(room);
    updateSlot->setObjectName(QStringLiteral("updateSlot"));
    new QVBoxLayout(updateSlot);
    // The layout was created with updateSlot as its parent, so it is reached through layout().
    // Zero margins keep an empty slot from adding any space.
    updateSlot->layout()->setContentsMargins(0, 0, 0, 0);
    // With no update state the slot stays empty but is still added, which keeps its place in the
    // room.
    if (UpdateState *updates = host.updates())
        updateSlot->layout()->addWidget(makeUpdateRow(*updates, texts, updateSlot));
    layout->addWidget(updateSlot);

    // addButton captures layout, room and t by reference, so it is only valid until this function
    // returns.
    const auto addButton = [&](const char *key, const char *objectName) {
        auto *button = new QPushButton(t(key), room);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAccessibleName(button->text());
        layout->addWidget(button, 0, Qt::AlignLeading);
        return button;
    };
    QPushButton *shortcuts = addButton("settings.capability.keyboard_shortcuts", "keyboardShortcutsButton");
    QPushButton *changelog = addButton("settings.capability.changelog", "changelogButton");
    QPushButton *privacy = addButton("settings.capability.privacy_policy", "privacyPolicyButton");
    layout->addStretch(1);

    QObject::connect(shortcuts, &QPushButton::clicked, room,
                     [&host, room] { new ShortcutsDialog(host.settings().hotkey, host.texts(), room->window()); });
    QObject::connect(changelog, &QPushButton::clicked, room, [] { QDesktopServices::openUrl(QUrl(changelogUrl())); });
    QObject::connect(privacy, &QPushButton::clicked, room, [] { QDesktopServices::openUrl(QUrl(privacyPolicyUrl())); });

    // Captures only the host and the version label. Because it is connected with the room as
    // context, it runs only while the label still exists.
    const auto refresh = [&host, version] {
        const QString known = host.appVersion();
        const i18n::Translator &texts = host.texts();
        // An empty version gives an empty text. Otherwise the product name and the version are
        // each wrapped with embedded() before they are filled into the translated template.
        version->setText(known.isEmpty() ? QString()
                                         : i18n::fillTemplate(
                                               texts.t(QStringLiteral("settings.about.version_line")),
                                               {{QStringLiteral("{product}"), texts.embedded(QStringLiteral("Orvik"))},
                                                {QStringLiteral("{version}"), texts.embedded(known)}}));
        version->setVisible(!known.isEmpty());
    };
    QObject::connect(&host, &SettingsHost::changed, room, refresh);
    // One call now, because changed only fires on later updates.
    refresh();
    return room;
}

}  // namespace orvik::ui
