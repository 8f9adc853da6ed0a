#pragma once
// The settings rooms in display order, the capabilities each gathers (what
// the home page's search finds), the search itself, and the summary each
// room shows in the room list.

#include "ui/i18n/translator.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvik::ui {

struct SettingsCapability {
    QString id;        // "sign-out"
    QString labelKey;  // the label's text key
    QStringList keywords;
};

struct SettingsRoom {
    QString id;  // "languageModes"
    QList<SettingsCapability> capabilities;
};

// The nine rooms, top to bottom.
const QList<SettingsRoom> &settingsRooms();

// "languageModes" → "app.room.language_modes".
QString roomTitleKey(const QString &roomId);

struct SearchGroup {
    QString roomId;
    QList<SettingsCapability> matches;
};

// The query is trimmed and lower-cased; an empty one matches nothing (the
// room list shows instead). A capability matches when its label in the
// interface language, or any of its keywords, contains the query. Rooms and
// capabilities keep their order.
QList<SearchGroup> searchSettings(const QString &query, const i18n::Translator &texts);

// What the room list shows under each title.
struct RoomSummaryFacts {
    bool signedIn = false;
    QString email;
    QString planLabel;
    QString inputLanguage;
    QString mode;
    QString hotkey;
    QString pasteBehavior;
    bool storeHistory = false;
    qsizetype terms = 0;
    qsizetype snippets = 0;
    QString appVersion;  // empty while unknown
};

// Empty for rooms without a summary.
QString roomSummary(const QString &roomId, const RoomSummaryFacts &facts, const i18n::Translator &texts);

}  // namespace orvik::ui
