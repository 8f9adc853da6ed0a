#pragma once
// Pieces the settings rooms are built from: section headings, hints, and a
// column of exclusive choices where each option shows a label with a
// description beneath it.

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

// A section heading, bold, in the room's column.
QLabel *addHeading(QBoxLayout *column, const QString &text);
// A word-wrapped hint in the quieter colour.
QLabel *addHint(QBoxLayout *column, const QString &text);

// One exclusive choice per value, in the order added; picking one calls
// `picked` with its value. The group is a widget of its own so that it can
// be named and disabled as a whole.
class ChoiceColumn final : public QWidget {
    Q_OBJECT
public:
    ChoiceColumn(const QString &accessibleName, std::function<void(const QString &)> picked, QWidget *parent);

    // A choice reading `label`, with `description` beneath it when given.
    // With `markCurrent`, a check mark at the trailing edge shows the
    // current choice as well.
    QRadioButton *addChoice(const QString &value, const QString &label, const QString &description = QString(),
                            bool markCurrent = false);
    // Checks the choice of `value` without calling `picked`; none when it is
    // not one of them.
    void setCurrent(const QString &value);
    QString current() const;

private:
    struct Choice {
        QString value;
        QRadioButton *button;
        QLabel *mark;
    };
    QVBoxLayout *column_;
    QButtonGroup group_;
    QList<Choice> choices_;
    std::function<void(const QString &)> picked_;
};

// For a list of rows rebuilt whole, each with its remove button: notes
// which row's button has the keyboard before the rebuild, and gives the
// keyboard back after it to the row now in that place (the row that took a
// removed one's place), or to `fallback` once no row is left.
class RowFocus {
public:
    explicit RowFocus(const QWidget *list);
    void restore(const QList<QPushButton *> &buttons, QWidget *fallback) const;

private:
    qsizetype row_ = -1;
};

// Deletes every row of `rows`.
void clearRows(QLayout *rows);

}  // namespace orvik::ui
