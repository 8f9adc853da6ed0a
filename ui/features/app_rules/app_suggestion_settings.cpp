/*
 * Builds the settings section for app suggestions, the rewrite hotkey, the app map and the user's
 * own rules, and keeps a local copy of the window-aware settings record. Every change goes through
 * save, which writes the whole record and redraws from what the store returned. present then
 * resets the checkboxes with their signals blocked, so redrawing never re-enters switchFeature.
 * Switching a feature on without a recorded opt-in leaves the record untouched and opens a single
 * RewriteOptInDialog; answerOptIn switches the remembered feature on after acceptance. Writes made
 * elsewhere arrive through storeChanged, and saving_ mutes that during this section's own writes.
 */
#include "ui/features/app_rules/app_suggestion_settings.h"

#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/app_rules/app_map.h"
#include "ui/features/app_rules/rewrite_opt_in.h"
#include "ui/features/rewrite/rewrite_presets.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Setting the field as the label's buddy lets the label's mnemonic move focus to that field.
QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The record is read once into settings_ before any widget exists; the widgets that depend on it
// are filled only at the end, by setting the hotkey field and calling present.
AppSuggestionSettings::AppSuggestionSettings(SettingsHost &host, QWidget *parent)
    : QWidget(parent), host_(host), settings_(host.windowAwareSettings().read())
{
    const i18n::Translator &texts = host.texts();
    const auto t = [&](const char *key) { return texts.t(QString::fromLatin1(key)); };
    setObjectName(QStringLiteral("appSuggestionSettings"));
    setAccessibleName(t("apprules.section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    addHeading(column, t("apprules.heading"));
    addHint(column, t("apprules.intro"));

    suggestions_ = new QCheckBox(t("apprules.suggest_toggle"), this);
    suggestions_->setObjectName(QStringLiteral("appSuggestionsToggle"));
    suggestions_->setAccessibleName(suggestions_->text());
    rewriteHotkey_ = new QCheckBox(t("apprules.hotkey_toggle"), this);
    rewriteHotkey_->setObjectName(QStringLiteral("rewriteHotkeyToggle"));
    rewriteHotkey_->setAccessibleName(rewriteHotkey_->text());
    column->addWidget(suggestions_);
    column->addWidget(rewriteHotkey_);
    // Only user clicks reach switchFeature, because present blocks these signals whenever it sets
    // the boxes itself.
    connect(suggestions_, &QCheckBox::toggled, this, [this](bool on) { switchFeature(Feature::AppSuggestions, on); });
    connect(rewriteHotkey_, &QCheckBox::toggled, this, [this](bool on) { switchFeature(Feature::RewriteHotkey, on); });

    // The rewrite hotkey, while that feature is on.
    hotkeyBlock_ = new QWidget(this);
    hotkeyBlock_->setObjectName(QStringLiteral("rewriteHotkeyBlock"));
    auto *hotkeyColumn = new QVBoxLayout(hotkeyBlock_);
    hotkeyColumn->setContentsMargins(0, 0, 0, 0);
    addHint(hotkeyColumn, t("apprules.hotkey_hint"));
    auto *hotkeyRow = new QHBoxLayout;
    hotkeyField_ = new QLineEdit(hotkeyBlock_);
    hotkeyField_->setObjectName(QStringLiteral("rewriteHotkeyField"));
    hotkeyField_->setPlaceholderText(t("apprules.hotkey_placeholder"));
    hotkeyField_->setAccessibleName(t("apprules.hotkey_field"));
    // Key names read left to right whatever the interface's direction.
    hotkeyField_->setLayoutDirection(Qt::LeftToRight);
    auto *save = new QPushButton(t("apprules.save"), hotkeyBlock_);
    save->setObjectName(QStringLiteral("saveRewriteHotkey"));
    save->setAccessibleName(t("apprules.save"));
    hotkeyRow->addWidget(hotkeyField_, 1);
    hotkeyRow->addWidget(save);
    hotkeyColumn->addLayout(hotkeyRow);
    // The Save button and Enter in the field both save the field's text; saveHotkey trims it and
    // writes the trimmed form back into the field.
    connect(save, &QPushButton::clicked, this, [this] { saveHotkey(hotkeyField_->text()); });
    connect(hotkeyField_, &QLineEdit::returnPressed, this, [this] { saveHotkey(hotkeyField_->text()); });
    auto *suggested = new QWidget(hotkeyBlock_);
    auto *suggestedRow = new FlowLayout(suggested);
    suggestedRow->setContentsMargins(0, 0, 0, 0);
    suggestedRow->addWidget(new QLabel(t("apprules.suggested"), suggested));
    // Each suggested hotkey button captures its own string by value, and a click both fills the
    // field and saves at once.
    for (const QString &hotkey : suggestedHotkeys()) {
        auto *button = new QPushButton(hotkey, suggested);
        button->setAccessibleName(hotkey);
        suggestedRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, hotkey] {
            hotkeyField_->setText(hotkey);
            saveHotkey(hotkey);
        });
    }
    hotkeyColumn->addWidget(suggested);
    column->addWidget(hotkeyBlock_);

    // The built-in app map, built when first shown.
    mapButton_ = new QPushButton(t("apprules.show_map"), this);
    mapButton_->setObjectName(QStringLiteral("appMapToggle"));
    // It is checkable so that toggleMap can read the checked state as shown or hidden.
    mapButton_->setCheckable(true);
    column->addWidget(mapButton_);
    // This empty layout reserves the map's place under its button, so the lazily built map appears
    // there rather than at the end of the column.
    mapPlace_ = new QVBoxLayout;
    column->addLayout(mapPlace_);
    connect(mapButton_, &QPushButton::toggled, this, &AppSuggestionSettings::toggleMap);

    // The user's own rules, folded until opened.
    rulesToggle_ = new QToolButton(this);
    rulesToggle_->setObjectName(QStringLiteral("customRulesToggle"));
    rulesToggle_->setCheckable(true);
    rulesToggle_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    rulesToggle_->setAutoRaise(true);
    column->addWidget(rulesToggle_, 0, Qt::AlignLeading);
    rulesBody_ = new QWidget(this);
    rulesBody_->setObjectName(QStringLiteral("customRules"));
    rulesBody_->setVisible(false);
    auto *rulesColumn = new QVBoxLayout(rulesBody_);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    addHint(rulesColumn, t("apprules.custom_hint"));
    ruleRows_ = new QVBoxLayout;
    rulesColumn->addLayout(ruleRows_);

    ruleName_ = new QLineEdit(rulesBody_);
    ruleName_->setObjectName(QStringLiteral("ruleName"));
    ruleName_->setPlaceholderText(t("apprules.rule_name_placeholder"));
    ruleName_->setAccessibleName(t("apprules.rule_name"));
    rulePattern_ = new QLineEdit(rulesBody_);
    rulePattern_->setObjectName(QStringLiteral("rulePattern"));
    rulePattern_->setPlaceholderText(t("apprules.pattern_placeholder"));
    rulePattern_->setAccessibleName(t("apprules.pattern"));
    rulePattern_->setLayoutDirection(Qt::LeftToRight);
    rulePreset_ = new QComboBox(rulesBody_);
    rulePreset_->setObjectName(QStringLiteral("rulePreset"));
    rulePreset_->setAccessibleName(t("apprules.suggested_rewrite"));
    for (const RewritePreset &preset : rewritePresets())
        rulePreset_->addItem(rewritePresetLabel(QString::fromLatin1(preset.id), texts), QString::fromLatin1(preset.id));
    // The default preset is "polish"; if no preset has that id, findData returns -1 and the combo
    // starts with no current item.
    rulePreset_->setCurrentIndex(rulePreset_->findData(QStringLiteral("polish")));
    addRule_ = new QPushButton(t("apprules.add"), rulesBody_);
    addRule_->setObjectName(QStringLiteral("addRule"));
    addRule_->setAccessibleName(t("apprules.add"));
    // The button starts disabled, and formChanged enables it only while both the trimmed name and
    // the trimmed pattern are non-empty.
    addRule_->setEnabled(false);
    setStyleProperty(addRule_, "primary", true);
    // Each field is cast to QWidget* so that all three pairs share one type in the initializer
    // list; each field gets its own buddy label above it.
    for (const auto &[label, field] :
         {std::pair{t("apprules.rule_name"), static_cast<QWidget *>(ruleName_)},
          std::pair{t("apprules.pattern"), static_cast<QWidget *>(rulePattern_)},
          std::pair{t("apprules.suggested_rewrite"), static_cast<QWidget *>(rulePreset_)}}) {
        rulesColumn->addWidget(fieldLabel(label, field, rulesBody_));
        rulesColumn->addWidget(field);
    }
    rulesColumn->addWidget(addRule_, 0, Qt::AlignLeading);
    column->addWidget(rulesBody_);

    const auto formChanged = [this] {
        addRule_->setEnabled(!ruleName_->text().trimmed().isEmpty() && !rulePattern_->text().trimmed().isEmpty());
    };
    connect(ruleName_, &QLineEdit::textChanged, this, formChanged);
    connect(rulePattern_, &QLineEdit::textChanged, this, formChanged);
    connect(addRule_, &QPushButton::clicked, this, &AppSuggestionSettings::addRule);
    // Opening or folding the rules re-runs present, so the triangle on the toggle follows the new
    // state.
    connect(rulesToggle_, &QToolButton::toggled, this, [this](bool open) {
        rulesBody_->setVisible(open);
        present(settings_);
    });

    // storeChanged ignores any signal that arrives while saving_ is set during this section's own
    // write.
    connect(&host.windowAwareSettings(), &WindowAwareSettingsStore::changed, this,
            &AppSuggestionSettings::storeChanged);
    // present never touches the hotkey field, so a redraw leaves keys the user has typed but not
    // saved in place.
    hotkeyField_->setText(settings_.selectionTransformHotkey);
    present(settings_);
}

// Builds the next record with one flag changed. Switching off, or switching on once the opt-in is
// recorded, saves at once. Otherwise the old state is redrawn, the feature is remembered in
// waiting_, and the question is shown.
void AppSuggestionSettings::switchFeature(Feature feature, bool on)
{
    WindowAwareSettings next = settings_;
    (feature == Feature::AppSuggestions ? next.enabled : next.selectionTransformEnabled) = on;
    // Switching a feature off never needs the opt-in.
    if (on && !readRewriteOptIn(host_.localStorage()).enabled) {
        // Nothing changes until the user agrees.
        present(settings_);
        // If a dialog is already open, this feature replaces the earlier one, so only the last one
        // asked for is switched on after acceptance.
        waiting_ = feature;
        if (!dialog_) {
            dialog_ = new RewriteOptInDialog(host_.texts(), this);
            // The dialog deletes itself when it finishes, and the QPointer then reads null, so a
            // later switch opens a fresh dialog.
            dialog_->setAttribute(Qt::WA_DeleteOnClose);
            connect(dialog_, &RewriteOptInDialog::answered, this, &AppSuggestionSettings::answerOptIn);
            // open() shows the dialog window-modal and returns at once; the answer arrives later
            // through answered.
            dialog_->open();
        }
        return;
    }
    save(next);
}

// waiting_ is cleared before anything else, so the nested switchFeature call after acceptance
// finds the opt-in recorded and saves directly instead of asking again. Declining stores a
// refusal, and dismissing stores nothing. In both cases the features stay off, and the next switch
// asks again.
void AppSuggestionSettings::answerOptIn(RewriteOptInDialog::Outcome outcome)
{
    const std::optional<Feature> feature = std::exchange(waiting_, std::nullopt);
    switch (outcome) {
    case RewriteOptInDialog::Outcome::Accepted:
        // The acceptance must be stored before switchFeature runs, because that method checks it
        // through readRewriteOptIn.
        acceptRewriteOptIn(host_.localStorage());
        if (feature)
            switchFeature(*feature, true);
        return;
    case RewriteOptInDialog::Outcome::Declined: declineRewriteOptIn(host_.localStorage()); return;
    case RewriteOptInDialog::Outcome::Dismissed: return;
    }
}

// settings_ takes what write returns rather than next, and the view is then redrawn from that
// value.
void AppSuggestionSettings::save(WindowAwareSettings next)
{
    saving_ = true;
    settings_ = host_.windowAwareSettings().write(next);
    saving_ = false;
    present(settings_);
}

// Trims the hotkey before storing it. For example, "  Ctrl+Alt+R " is stored and shown as
// "Ctrl+Alt+R"; a blank entry is saved as an empty hotkey.
void AppSuggestionSettings::saveHotkey(const QString &hotkey)
{
    WindowAwareSettings next = settings_;
    next.selectionTransformHotkey = hotkey.trimmed();
    hotkeyField_->setText(next.selectionTransformHotkey);
    save(next);
}

// Repeats the form checks, then compiles the pattern case-insensitively only to test that it is
// valid. An invalid pattern returns with both fields kept. The fields are cleared only after the
// save, and clearing them disables Add again through formChanged.
void AppSuggestionSettings::addRule()
{
    const QString name = ruleName_->text().trimmed();
    const QString pattern = rulePattern_->text().trimmed();
    if (name.isEmpty() || pattern.isEmpty())
        return;
    if (!QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).isValid())
        return;  // refused without a word, as a pattern that matches nothing would be
    WindowAwareSettings next = settings_;
    // The new rule gets a fresh id, and its suggestion list holds just the chosen preset id;
    // showRules reads only the first entry of that list.
    next.userRules.append({newAppUserRuleId(), name, pattern, {rulePreset_->currentData().toString()}});
    save(next);
    ruleName_->clear();
    rulePattern_->clear();
}

// Removes every rule with this id; an unknown id still saves the unchanged record.
void AppSuggestionSettings::removeRule(const QString &id)
{
    WindowAwareSettings next = settings_;
    next.userRules.removeIf([&](const AppUserRule &rule) { return rule.id == id; });
    save(next);
}

// Relabels the button from its checked state each time. The map is built only on the first show,
// with a hint whose plural form follows the number of lines; later toggles only show or hide it.
void AppSuggestionSettings::toggleMap()
{
    const i18n::Translator &texts = host_.texts();
    const bool shown = mapButton_->isChecked();
    mapButton_->setText(texts.t(shown ? QStringLiteral("apprules.hide_map") : QStringLiteral("apprules.show_map")));
    mapButton_->setAccessibleName(mapButton_->text());
    if (shown && !map_) {
        map_ = new QWidget(this);
        map_->setObjectName(QStringLiteral("appMap"));
        auto *mapColumn = new QVBoxLayout(map_);
        mapColumn->setContentsMargins(0, 0, 0, 0);
        const QStringList lines = appMapLines();
        addHint(mapColumn, texts.plural(QStringLiteral("apprules.map_count"), lines.size()));
        auto *list = new QListWidget(map_);
        list->setObjectName(QStringLiteral("appMapList"));
        list->setAccessibleName(texts.t(QStringLiteral("apprules.map_list")));
        // Keys and rewrite names are the catalogue's own, written left to right.
        list->setLayoutDirection(Qt::LeftToRight);
        list->addItems(lines);
        list->setMinimumHeight(200);
        mapColumn->addWidget(list);
        mapPlace_->addWidget(map_);
    }
    if (map_)
        map_->setVisible(shown);
}

// The hotkey field is overwritten only when the stored hotkey differs from the one this section
// last held, so an unsaved edit survives writes that change other fields.
void AppSuggestionSettings::storeChanged()
{
    if (saving_)
        return;
    // Another part of the window wrote the record.
    const WindowAwareSettings stored = host_.windowAwareSettings().read();
    if (stored.selectionTransformHotkey != settings_.selectionTransformHotkey)
        hotkeyField_->setText(stored.selectionTransformHotkey);
    settings_ = stored;
    present(settings_);
}

// Pushes a record into the widgets. The hotkey block is visible only while the rewrite hotkey is
// enabled. The toggle reads the plain custom text with no rules, or the count template otherwise;
// with 3 rules, for example, {count} becomes "3". The rule rows are rebuilt on every call.
void AppSuggestionSettings::present(const WindowAwareSettings &settings)
{
    for (const auto &[box, on] :
         {std::pair{suggestions_, settings.enabled}, std::pair{rewriteHotkey_, settings.selectionTransformEnabled}}) {
        // The blocker lives for one loop pass, so each box's signals come back right after it is
        // set.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    hotkeyBlock_->setVisible(settings.selectionTransformEnabled);
    const i18n::Translator &texts = host_.texts();
    const QString rules =
        settings.userRules.isEmpty()
            ? texts.t(QStringLiteral("apprules.custom"))
            : i18n::fillTemplate(texts.t(QStringLiteral("apprules.custom_count")), QStringLiteral("{count}"),
                                 QString::number(settings.userRules.size()));
    // A triangle that points into the reading direction while folded, and
    // down once open.
    const QString fold = rulesToggle_->isChecked()
                             ? QStringLiteral("▾")
                             : (texts.layoutDirection() == Qt::RightToLeft ? QStringLiteral("◂") : QStringLiteral("▸"));
    rulesToggle_->setText(fold + QLatin1Char(' ') + rules);
    // The accessible name leaves out the triangle and keeps only the words.
    rulesToggle_->setAccessibleName(rules);
    showRules();
}

// The focus is recorded before clearRows removes the old rows. restore is then given the new
// Remove buttons and the name field, so it can place focus among the rebuilt rows or fall back to
// the field.
void AppSuggestionSettings::showRules()
{
    const i18n::Translator &texts = host_.texts();
    const RowFocus focus(rulesBody_);
    clearRows(ruleRows_);
    // With no rules, a subdued "none" label stands in for the rows, and the loop below adds
    // nothing.
    if (settings_.userRules.isEmpty()) {
        auto *none = new QLabel(texts.t(QStringLiteral("apprules.none")), rulesBody_);
        setStyleProperty(none, "subdued", true);
        ruleRows_->addWidget(none);
    }
    QList<QPushButton *> removes;
    for (const AppUserRule &rule : settings_.userRules) {
        auto *row = new QWidget(rulesBody_);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(rule.label, row);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto *pattern = new QLabel(rule.matchRegex, row);
        pattern->setLayoutDirection(Qt::LeftToRight);
        // Both the label and the pattern are typed by the user, so plain-text format shows them
        // verbatim instead of letting Qt read them as rich text.
        pattern->setTextFormat(Qt::PlainText);
        label->setTextFormat(Qt::PlainText);
        auto *suggests =
            new QLabel(i18n::fillTemplate(texts.t(QStringLiteral("apprules.suggests")), QStringLiteral("{rewrite}"),
                                          rewritePresetLabel(rule.suggest.value(0), texts)),
                       row);
        auto *remove = new QPushButton(texts.t(QStringLiteral("apprules.remove")), row);
        remove->setAccessibleName(i18n::fillTemplate(texts.t(QStringLiteral("apprules.remove_named")),
                                                     QStringLiteral("{label}"), rule.label));
        line->addWidget(label);
        line->addWidget(pattern, 1);
        line->addWidget(suggests);
        line->addWidget(remove);
        ruleRows_->addWidget(row);
        removes << remove;
        // The rule's id is captured by value, because settings_ is replaced by the save that this
        // click triggers.
        connect(remove, &QPushButton::clicked, this, [this, id = rule.id] { removeRule(id); });
    }
    focus.restore(removes, ruleName_);
}

}  // namespace orvik::ui
