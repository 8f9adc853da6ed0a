/*
 * Maps a room id to the widget for that settings room, passing each builder the shared host and
 * the parent. Ids are compared exactly, case included. An id that matches none of the known names
 * still gets a widget: an empty one with a vertical layout, named after the id, so callers always
 * receive a widget.
 */
#include "ui/features/settings_screens/settings_rooms.h"

#include "ui/features/settings_screens/about_room.h"
#include "ui/features/settings_screens/account_room.h"
#include "ui/features/settings_screens/advanced_room.h"
#include "ui/features/settings_screens/general_room.h"
#include "ui/features/settings_screens/hotkey_room.h"
#include "ui/features/settings_screens/language_room.h"
#include "ui/features/settings_screens/output_room.h"
#include "ui/features/settings_screens/privacy_history_room.h"
#include "ui/features/settings_screens/words_room.h"

#include <QVBoxLayout>

namespace orvik::ui {

QWidget *makeSettingsRoom(const QString &roomId, SettingsHost &host, QWidget *parent)
{
    if (roomId == QLatin1StringView("account"))
        return makeAccountRoom(host, parent);
    if (roomId == QLatin1StringView("general"))
        return makeGeneralRoom(host, parent);
    if (roomId == QLatin1StringView("languageModes"))
        return makeLanguageRoom(host, parent);
    if (roomId == QLatin1StringView("hotkey"))
        return makeHotkeyRoom(host, parent);
    if (roomId == QLatin1StringView("output"))
        return makeOutputRoom(host, parent);
    if (roomId == QLatin1StringView("privacyHistory"))
        return makePrivacyHistoryRoom(host, parent);
    if (roomId == QLatin1StringView("connectedAdvanced"))
        return makeAdvancedRoom(host, parent);
    if (roomId == QLatin1StringView("about"))
        return makeAboutRoom(host, parent);
    if (roomId == QLatin1StringView("words"))
        return makeWordsRoom(host, parent);
    // Fallback for an unknown id: for example, "beta" yields an empty widget named "betaRoom". It
    // is parented to `parent` like the rooms above.
    auto *room = new QWidget(parent);
    room->setObjectName(roomId + QStringLiteral("Room"));
    new QVBoxLayout(room);
    return room;
}

}  // namespace orvik::ui
