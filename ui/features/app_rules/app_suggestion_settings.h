#pragma once
// "App suggestion settings" in the Connected & advanced room: the switches
// of app suggestions and of the selected-text rewrite hotkey (each behind
// the one-time rewrite opt-in), the rewrite hotkey, the built-in app map,
// and the user's own app rules.

#include "ui/features/app_rules/rewrite_opt_in_dialog.h"
#include "ui/features/catalogue/window_aware_settings.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvik::ui {

class AppSuggestionSettings final : public QWidget {
    Q_OBJECT
public:
    AppSuggestionSettings(SettingsHost &host, QWidget *parent);

    const WindowAwareSettings &settings() const { return settings_; }
    // The opt-in question while it is open.
    RewriteOptInDialog *optInDialog() const { return dialog_; }

private:
    enum class Feature { AppSuggestions, RewriteHotkey };

    void switchFeature(Feature feature, bool on);
    void answerOptIn(RewriteOptInDialog::Outcome outcome);
    // Writes the whole record; the view shows what it wrote.
    void save(WindowAwareSettings next);
    void saveHotkey(const QString &hotkey);
    void addRule();
    void removeRule(const QString &id);
    void toggleMap();
    void storeChanged();
    void present(const WindowAwareSettings &settings);
    void showRules();

    SettingsHost &host_;
    WindowAwareSettings settings_;
    bool saving_ = false;
    QCheckBox *suggestions_;
    QCheckBox *rewriteHotkey_;
    QWidget *hotkeyBlock_;
    QLineEdit *hotkeyField_;
    QPushButton *mapButton_;
    QWidget *map_ = nullptr;  // built the first time it is shown
    QVBoxLayout *mapPlace_;
    QToolButton *rulesToggle_;
    QWidget *rulesBody_;
    QVBoxLayout *ruleRows_;
    QLineEdit *ruleName_;
    QLineEdit *rulePattern_;
    QComboBox *rulePreset_;
    QPushButton *addRule_;
    QPointer<RewriteOptInDialog> dialog_;
    std::optional<Feature> waiting_;
};

}  // namespace orvik::ui
