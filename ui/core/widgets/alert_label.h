#pragma once
// Labels that report a failure or a success in a view: styled as such, and
// announced by screen readers as soon as their text is set (a failure as an
// alert).

#include <QLabel>

namespace orvik::ui {

enum class MessageTone { Failure, Success };

// A word-wrapped, hidden label for messages of this tone.
QLabel *makeMessageLabel(const QString &objectName, MessageTone tone, QWidget *parent);

// Shows the text (an empty one hides the label) and announces it.
void setMessage(QLabel *label, const QString &text);

}  // namespace orvik::ui
