#pragma once
// The switches of the window-aware suggestions and the selected-text
// rewrite, with the user's app rules, kept in the local store.

#include "ui/core/base/storage.h"
#include "ui/features/catalogue/app_user_rule.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

struct WindowAwareSettings {
    bool enabled = false;                    // app suggestions on
    bool selectionTransformEnabled = false;  // selected-text rewrite hotkey on
    QString selectionTransformHotkey;        // accelerator, trimmed
    QList<AppUserRule> userRules;            // in the order they were added

    bool operator==(const WindowAwareSettings &) const = default;
};

inline constexpr char kWindowAwareSettingsChangedEvent[] = "orvik:window-aware-settings-changed";

WindowAwareSettings defaultWindowAwareSettings();

// Offered for the rewrite hotkey, in this order.
const QStringList &suggestedHotkeys();

// Reads a stored record: nothing stored, text that is not JSON or not an
// object give the defaults; the switches are on only when stored as true;
// unusable rules are dropped.
WindowAwareSettings parseWindowAwareSettings(const std::optional<QString> &stored);
QString windowAwareSettingsJson(const WindowAwareSettings &settings);

// The record in the local store. Every write announces itself with
// changed() (the in-window notification "orvik:window-aware-settings-changed"),
// on which the main window registers the rewrite hotkey again.
class WindowAwareSettingsStore : public QObject {
    Q_OBJECT
public:
    // `storage` may be null: then reads give the defaults and writes are dropped.
    explicit WindowAwareSettingsStore(Storage *storage, QObject *parent = nullptr);

    // Read afresh on every use.
    WindowAwareSettings read() const;
    WindowAwareSettings write(const WindowAwareSettings &settings);

Q_SIGNALS:
    void changed();

private:
    Storage *storage_;
};

}  // namespace orvik::ui
