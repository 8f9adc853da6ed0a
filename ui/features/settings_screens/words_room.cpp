/*
 * Builds the Words room as one column. The dictionary editor sits above the snippets editor, and
 * both share the same host.
 */
#include "ui/features/settings_screens/words_room.h"

#include "ui/features/settings_screens/dictionary_editor.h"
#include "ui/features/settings_screens/snippets_editor.h"

#include <QVBoxLayout>

namespace orvik::ui {

QWidget *makeWordsRoom(SettingsHost &host, QWidget *parent)
{
    auto *room = new QWidget(parent);
    room->setObjectName(QStringLiteral("wordsRoom"));
    auto *column = new QVBoxLayout(room);
    column->setSpacing(10);
    column->addWidget(new DictionaryEditor(host, room));
    column->addSpacing(14);
    column->addWidget(new SnippetsEditor(host, room));
    // The stretch takes the spare height, so both editors stay packed at the top of the room.
    column->addStretch();
    return room;
}

}  // namespace orvik::ui
