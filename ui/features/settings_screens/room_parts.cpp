/*
 * Builds the shared pieces of the settings rooms: headings and hints added straight into a column,
 * a column of radio choices that reports only user picks, a helper that carries keyboard focus
 * across a rebuilt button list, and a function that empties a layout. ChoiceColumn uses each
 * choice's index in its list as its button group id, which is how a click is turned back into a
 * value.
 */
#include "ui/features/settings_screens/room_parts.h"

#include "ui/core/widgets/view_style.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvik::ui {

QLabel *addHeading(QBoxLayout *column, const QString &text)
{
    // The label starts without a parent; adding it to the column hands it to the widget that
    // layout belongs to.
    auto *heading = new QLabel(text);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);
    column->addWidget(heading);
    return heading;
}

QLabel *addHint(QBoxLayout *column, const QString &text)
{
    auto *hint = new QLabel(text);
    hint->setWordWrap(true);
    setStyleProperty(hint, "subdued", true);
    column->addWidget(hint);
    return hint;
}

ChoiceColumn::ChoiceColumn(const QString &accessibleName, std::function<void(const QString &)> picked, QWidget *parent)
    : QWidget(parent), column_(new QVBoxLayout(this)), picked_(std::move(picked))
{
    setAccessibleName(accessibleName);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    group_.setExclusive(true);
    // Only the user's own click writes: setting the current value from the
    // live settings must not write it back.
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < choices_.size() && picked_)
            picked_(choices_[id].value);
    });
}

QRadioButton *ChoiceColumn::addChoice(const QString &value, const QString &label, const QString &description,
                                      bool markCurrent)
{
    auto *row = new QWidget(this);
    auto *rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    auto *line = new QHBoxLayout;
    auto *button = new QRadioButton(label, row);
    button->setAccessibleName(label);
    button->setAccessibleDescription(description);
    line->addWidget(button, 1);
    QLabel *mark = nullptr;
    if (markCurrent) {
        mark = new QLabel(QStringLiteral("✓"), row);
        mark->setAccessibleName(QString());
        mark->setVisible(false);
        // toggled also fires for setChecked, so the mark follows setCurrent() as well as clicks.
        connect(button, &QRadioButton::toggled, mark, &QLabel::setVisible);
        line->addWidget(mark, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    }
    rowColumn->addLayout(line);
    if (!description.isEmpty()) {
        auto *text = new QLabel(description, row);
        text->setWordWrap(true);
        setStyleProperty(text, "subdued", true);
        text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        // Beneath the label, past the indicator, on whichever side it is.
        auto *indented = new QHBoxLayout;
        // The indent is the indicator's width plus the gap before the label, both read from the
        // button's own style, so the description starts under the label text.
        indented->addSpacing(button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                             button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button));
        indented->addWidget(text, 1);
        rowColumn->addLayout(indented);
    }
    column_->addWidget(row);
    // The id is the choice's index before it is appended: the third choice added gets id 2,
    // matching choices_[2].
    group_.addButton(button, static_cast<int>(choices_.size()));
    choices_.append({value, button, mark});
    return button;
}

void ChoiceColumn::setCurrent(const QString &value)
{
    // An exclusive group keeps one button checked; to show none, it lets go
    // for a moment.
    group_.setExclusive(false);
    for (const Choice &choice : choices_) {
        const bool current = choice.value == value;
        choice.button->setChecked(current);
    }
    group_.setExclusive(true);
}

QString ChoiceColumn::current() const
{
    for (const Choice &choice : choices_) {
        if (choice.button->isChecked())
            return choice.value;
    }
    // Empty when no button is checked, as after setCurrent() with a value that is not among the
    // choices.
    return {};
}

RowFocus::RowFocus(const QWidget *list)
{
    // Keeps the index, in findChildren order, of the button with focus; row_ stays -1 when focus
    // is elsewhere.
    const QList<QPushButton *> buttons = list->findChildren<QPushButton *>();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->hasFocus())
            row_ = i;
    }
}

void RowFocus::restore(const QList<QPushButton *> &buttons, QWidget *fallback) const
{
    if (row_ < 0)
        return;
    if (buttons.isEmpty())
        fallback->setFocus();
    else
        buttons[std::min(row_, buttons.size() - 1)]->setFocus();
}

void clearRows(QLayout *rows)
{
    // takeAt(0) returns null once the layout is empty, which ends the loop; for an item with no
    // widget, deleting the null widget does nothing.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace orvik::ui
