#pragma once
// Dialogs of a fixed width whose text wraps: Qt's own sizing measures the
// height at the width the text would take on one line and then wraps it
// narrower, cutting lines off. This measures it at the window's own width.

class QWidget;

namespace orvik::ui {

// Gives `window` the height its layout needs at its current width.
void fitHeightToWidth(QWidget *window);

}  // namespace orvik::ui
