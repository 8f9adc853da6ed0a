/*
 * Builds the General room: a column with the start-at-login toggle in a zero-margin layout named
 * "autostartSlot", then a heading, a hint and a ChoiceColumn of interface languages. Picking a
 * language writes uiLanguage through the host's updateSettings. Each changed signal from the host
 * marks the current choice again from the settings, so the column follows writes made from
 * anywhere. Only makeGeneralRoom leaves this file; the room class stays private to it.
 */
#include "ui/features/settings_screens/general_room.h"

#include "ui/features/settings_screens/autostart_toggle.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// One entry of the language column: the code stored in uiLanguage, plus the translation keys of
// its label and description.
struct InterfaceChoice {
    QLatin1StringView code;
    QLatin1StringView labelKey;
    QLatin1StringView descriptionKey;
};
// The order here is the order on screen, with "auto" first.
constexpr InterfaceChoice kInterfaceChoices[] = {
    {QLatin1StringView("auto"), QLatin1StringView("settings.general.ui_language.auto_label"),
     QLatin1StringView("settings.general.ui_language.auto_description")},
    {QLatin1StringView("en"), QLatin1StringView("settings.general.ui_language.english_label"),
     QLatin1StringView("settings.general.ui_language.english_description")},
    {QLatin1StringView("he"), QLatin1StringView("settings.general.ui_language.hebrew_label"),
     QLatin1StringView("settings.general.ui_language.hebrew_description")},
    {QLatin1StringView("ru"), QLatin1StringView("settings.general.ui_language.russian_label"),
     QLatin1StringView("settings.general.ui_language.russian_description")},
};

class GeneralRoom final : public QWidget {
public:
    GeneralRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("generalRoom"));
        const i18n::Translator &texts = host_.texts();
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);

        auto *autostart = new QVBoxLayout;
        autostart->setObjectName(QStringLiteral("autostartSlot"));
        autostart->setContentsMargins(0, 0, 0, 0);
        autostart->addWidget(new AutostartToggle(host_, this));
        column->addLayout(autostart);

        addHeading(column, texts.t(QStringLiteral("settings.general.interface_language")));
        addHint(column, texts.t(QStringLiteral("settings.general.interface_language_hint")));
        interface_ = new ChoiceColumn(
            texts.t(QStringLiteral("settings.general.interface_language")),
            // A new language rebuilds this room: nothing of it is touched
            // after the write.
            [&host](const QString &code) { host.updateSettings([&](DesktopSettings &s) { s.uiLanguage = code; }); },
            this);
        for (const InterfaceChoice &choice : kInterfaceChoices) {
            interface_->addChoice(choice.code, texts.t(choice.labelKey), texts.t(choice.descriptionKey),
                                  /*markCurrent=*/true);
        }
        column->addWidget(interface_);
        column->addStretch();

        // The connection keeps the mark in step with later changes; the direct call below marks it
        // for the first show.
        connect(&host_, &SettingsHost::changed, this, [this] { interface_->setCurrent(host_.settings().uiLanguage); });
        interface_->setCurrent(host_.settings().uiLanguage);
    }

private:
    SettingsHost &host_;
    ChoiceColumn *interface_;
};

}  // namespace

// The parent owns the room through Qt's parent chain; callers get a plain QWidget and never see
// the room's type.
QWidget *makeGeneralRoom(SettingsHost &host, QWidget *parent)
{
    return new GeneralRoom(host, parent);
}

}  // namespace orvik::ui
