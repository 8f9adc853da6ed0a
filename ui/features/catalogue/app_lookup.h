#pragma once
// Turns a snapshot of the frontmost window into a rewrite suggestion, from
// the built-in catalogue and the user's own rules.

#include "ui/features/catalogue/app_catalogue.h"
#include "ui/features/catalogue/app_user_rule.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

struct AppIndex;

// The fields of the active window context that the lookup reads. A missing
// field and an empty one are the same.
struct WindowSnapshot {
    QString rawProcess;
    QString rawBundle;
    QString rawPackage;
    QString rawTitle;
    QString iosKeyboardType;
    QString androidInputTypeLabel;

    // Reads the string members of a context record; anything else counts as absent.
    static WindowSnapshot fromJson(const QJsonObject &context);
};

struct AppLookupResult {
    QString appKey;                   // row key, "user:<id>", "input_type:<type>", "suppressed" or "unknown"
    const AppEntry *entry = nullptr;  // the catalogue row, when one matched
    QStringList suggest;
    std::optional<QString> caption;  // "Because you're in ..."
    QString matchedBy;               // title, bundle, package, process, input_type, unknown

    // {appKey, suggest, caption (null when none), matchedBy}
    QJsonObject toJson() const;
    bool operator==(const AppLookupResult &) const = default;
};

// The no-match result.
AppLookupResult unknownLookupResult();

// "Because you're in {caption}".
QString becauseYoureIn(const QString &caption);

AppLookupResult lookupApp(const WindowSnapshot &snapshot);
AppLookupResult lookupApp(const WindowSnapshot &snapshot, const AppIndex &index);

// The user's rules first (in order; a pattern that does not compile is
// skipped), then the catalogue.
AppLookupResult lookupWithUserRules(const WindowSnapshot &snapshot, const QList<AppUserRule> &rules);

}  // namespace orvik::ui
