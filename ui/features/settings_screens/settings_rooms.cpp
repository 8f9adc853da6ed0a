#include "ui/features/settings_screens/settings_rooms.h"

#include <QVBoxLayout>

namespace orvik::ui {

QWidget *makeSettingsRoom(const QString &roomId, SettingsHost &host, QWidget *parent)
{
    Q_UNUSED(host);
    auto *room = new QWidget(parent);
    room->setObjectName(roomId + QStringLiteral("Room"));
    new QVBoxLayout(room);
    return room;
}

}  // namespace orvik::ui
