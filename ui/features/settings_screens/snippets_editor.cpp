/*
 * Edits the text snippets kept in local storage. It provides a trigger field, a two-line expansion
 * field, an add button, and the saved list with a remove button on each row. snippets_ mirrors the
 * stored list. Add and remove go through addSnippet and removeSnippet, save, notify the host with
 * wordsChanged, then rebuild the rows. validate chooses the message to show, and refreshEnabled
 * decides which controls work; an active recording on the host disables every input. takenTrigger_
 * holds the duplicate-trigger message until either field is edited.
 */
#include "ui/features/settings_screens/snippets_editor.h"

#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/elided_label.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Plain text format keeps user-typed snippet text from ever being read as rich text.
QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

}  // namespace

SnippetsEditor::SnippetsEditor(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("snippetsEditor"));
    setAccessibleName(t("settings.capability.text_snippets"));
    snippets_ = loadSnippets(host_.localStorage());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    addHeading(column, t("settings.capability.text_snippets"));
    addHint(column, t("settings.snippets.intro"));

    // Neither field cuts what is typed or pasted: an overlong text is
    // refused with a message and stays to be edited.
    auto *triggerLabel = new QLabel(t("settings.snippets.trigger"), this);
    trigger_ = new QLineEdit(this);
    trigger_->setObjectName(QStringLiteral("snippetTrigger"));
    trigger_->setAccessibleName(t("settings.snippets.trigger"));
    trigger_->setPlaceholderText(t("settings.snippets.trigger_placeholder"));
    triggerLabel->setBuddy(trigger_);
    auto *expansionLabel = new QLabel(t("settings.snippets.expansion"), this);
    expansion_ = new QPlainTextEdit(this);
    expansion_->setObjectName(QStringLiteral("snippetExpansion"));
    expansion_->setAccessibleName(t("settings.snippets.expansion"));
    // An example address, the same one the sign-in form shows.
    expansion_->setPlaceholderText(t("slip.auth.email_placeholder"));
    // Tab moves to the next control instead of inserting a tab character.
    expansion_->setTabChangesFocus(true);
    // The fixed height fits two lines. For example, a line spacing of 17 with zero contents
    // margins and QTextDocument's default document margin of 4 gives 34+0+8+4 = 46 pixels.
    const int lines = expansion_->fontMetrics().lineSpacing() * 2;
    const QMargins margins = expansion_->contentsMargins();
    expansion_->setFixedHeight(lines + margins.top() + margins.bottom() +
                               2 * static_cast<int>(expansion_->document()->documentMargin()) + 4);
    // The filter catches Ctrl+Enter before the editor turns it into a newline.
    expansion_->installEventFilter(this);
    expansionLabel->setBuddy(expansion_);
    for (QWidget *widget : {static_cast<QWidget *>(triggerLabel), static_cast<QWidget *>(trigger_),
                            static_cast<QWidget *>(expansionLabel), static_cast<QWidget *>(expansion_)})
        column->addWidget(widget);

    message_ = wrappedLabel(QString(), this);
    message_->setObjectName(QStringLiteral("warning"));
    message_->hide();
    column->addWidget(message_);
    addButton_ = new QPushButton(t("settings.snippets.add"), this);
    addButton_->setAccessibleName(t("settings.snippets.add"));
    setStyleProperty(addButton_, "primary", true);
    column->addWidget(addButton_, 0, Qt::AlignLeading);

    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("snippetList"));
    list_->setAccessibleName(t("settings.snippets.saved"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    column->addWidget(list_);
    empty_ = wrappedLabel(t("settings.snippets.empty"), this);
    setStyleProperty(empty_, "subdued", true);
    column->addWidget(empty_);

    // Any edit drops the duplicate message, because it referred to the earlier text.
    connect(trigger_, &QLineEdit::textChanged, this, [this] {
        takenTrigger_.clear();
        validate();
    });
    connect(expansion_, &QPlainTextEdit::textChanged, this, [this] {
        takenTrigger_.clear();
        validate();
    });
    connect(trigger_, &QLineEdit::returnPressed, this, &SnippetsEditor::add);
    connect(addButton_, &QPushButton::clicked, this, &SnippetsEditor::add);
    // Host changes, such as a recording starting or stopping, only refresh which controls are
    // enabled.
    connect(&host_, &SettingsHost::changed, this, &SnippetsEditor::refreshEnabled);

    renderList();
    validate();
}

QString SnippetsEditor::t(const char *key) const
{
    return host_.texts().t(QString::fromLatin1(key));
}

bool SnippetsEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Enter makes a new line in the expansion; Ctrl+Enter adds the snippet.
    if (watched == expansion_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            add();
            // The event is consumed so no newline is inserted.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnippetsEditor::add()
{
    // validate runs first so the button reflects the current text. The disabled button also guards
    // Enter and Ctrl+Enter.
    validate();
    if (!addButton_->isEnabled())
        return;
    const QString trigger = trigger_->text().trimmed();
    // The trigger is trimmed but the expansion is passed as typed. An unchanged list coming back
    // from addSnippet is taken to mean the trigger is already used.
    const QList<TextSnippet> next = addSnippet(snippets_, trigger, expansion_->toPlainText());
    if (next == snippets_) {
        // The trigger is taken: say so and keep both fields as typed.
        takenTrigger_ = i18n::fillTemplate(t("settings.snippets.duplicate"), QStringLiteral("{trigger}"), trigger);
        showMessage(takenTrigger_);
        return;
    }
    // The list returned by saveSnippets becomes the new mirror.
    snippets_ = saveSnippets(host_.localStorage(), next);
    host_.wordsChanged();
    trigger_->clear();
    expansion_->clear();
    renderList();
    trigger_->setFocus();
}

void SnippetsEditor::remove(const QString &trigger)
{
    // Removal is ignored while recording, matching the disabled remove buttons.
    if (host_.recordingActive())
        return;
    snippets_ = saveSnippets(host_.localStorage(), removeSnippet(snippets_, trigger));
    host_.wordsChanged();
    renderList();
    // validate runs again because a removal can lift the "list full" message.
    validate();
}

void SnippetsEditor::validate()
{
    // Lengths count trimmed text; for example, the trigger "  ab " counts as 2. Problems are
    // checked in order (list full, trigger too long, expansion too long) and only the first is
    // shown. With none, the duplicate message, or nothing, is shown.
    const qsizetype triggerLength = trigger_->text().trimmed().size();
    const qsizetype expansionLength = expansion_->toPlainText().trimmed().size();
    QString problem;
    if (snippets_.size() >= kSnippetCountLimit)
        problem = t("settings.snippets.full");
    else if (triggerLength > kSnippetTriggerLimit)
        problem = i18n::fillTemplate(t("settings.snippets.trigger_too_long"), QStringLiteral("{n}"),
                                     QString::number(triggerLength));
    else if (expansionLength > kSnippetExpansionLimit)
        problem = i18n::fillTemplate(t("settings.snippets.expansion_too_long"), QStringLiteral("{n}"),
                                     QString::number(expansionLength));
    showMessage(problem.isEmpty() ? takenTrigger_ : problem);
    refreshEnabled();
}

void SnippetsEditor::refreshEnabled()
{
    const bool recording = host_.recordingActive();
    const qsizetype triggerLength = trigger_->text().trimmed().size();
    const qsizetype expansionLength = expansion_->toPlainText().trimmed().size();
    trigger_->setEnabled(!recording);
    expansion_->setEnabled(!recording);
    // Add needs room in the list and both trimmed fields non-empty and within their limits. A
    // trigger of only spaces keeps it disabled.
    addButton_->setEnabled(!recording && snippets_.size() < kSnippetCountLimit && triggerLength > 0 &&
                           triggerLength <= kSnippetTriggerLimit && expansionLength > 0 &&
                           expansionLength <= kSnippetExpansionLimit);
    // The remove buttons are found as children of list_, so rows rebuilt by renderList are
    // covered.
    for (QPushButton *button : list_->findChildren<QPushButton *>())
        button->setEnabled(!recording);
}

void SnippetsEditor::renderList()
{
    // Focus is captured from list_ before the rows are cleared. Afterwards it is given the new
    // remove buttons, with trigger_ as the other target.
    const RowFocus focus(list_);
    clearRows(rows_);

    const QString arrow = t("settings.snippets.arrow");
    const QString cross = t("settings.words.cross");
    QList<QPushButton *> removeButtons;
    for (const TextSnippet &snippet : snippets_) {
        auto *row = new QWidget(list_);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *trigger = new ElidedLabel(snippet.trigger, row);
        QFont bold = trigger->font();
        bold.setBold(true);
        trigger->setFont(bold);
        auto *arrowLabel = new QLabel(arrow, row);
        setStyleProperty(arrowLabel, "subdued", true);
        arrowLabel->setAccessibleName(arrow);
        auto *expansion = new ElidedLabel(snippet.expansion, row);
        auto *removeButton = new QPushButton(cross, row);
        removeButton->setAccessibleName(
            i18n::fillTemplate(t("settings.snippets.remove"), QStringLiteral("{trigger}"), snippet.trigger));
        removeButton->setToolTip(
            i18n::fillTemplate(t("settings.snippets.remove_hint"), QStringLiteral("{trigger}"), snippet.trigger));
        setStyleProperty(removeButton, "link", true);
        removeButton->setFixedWidth(removeButton->fontMetrics().height() * 2);
        // The trigger is captured by value, so each button removes its own snippet even after
        // snippets_ is replaced.
        connect(removeButton, &QPushButton::clicked, this, [this, trigger = snippet.trigger] { remove(trigger); });
        // The trigger and expansion share the row width 2:3, and both elide when too long.
        line->addWidget(trigger, 2);
        line->addWidget(arrowLabel);
        line->addWidget(expansion, 3);
        line->addWidget(removeButton);
        rows_->addWidget(row);
        removeButtons << removeButton;
    }
    // Exactly one of the list and the "no snippets" hint is visible.
    list_->setVisible(!snippets_.isEmpty());
    empty_->setVisible(snippets_.isEmpty());
    focus.restore(removeButtons, trigger_);
    // This runs last so the freshly built remove buttons get the current recording state.
    refreshEnabled();
}

void SnippetsEditor::showMessage(const QString &text)
{
    message_->setText(text);
    message_->setAccessibleName(text);
    // Empty text hides the message label entirely.
    message_->setVisible(!text.isEmpty());
}

}  // namespace orvik::ui
