#pragma once
// The style sheet shared by the views of the user interface (main card,
// preview), compiled in with the layer's resources.

#include <QString>
#include <QVariant>

class QWidget;

namespace orvik::ui {

QString viewStyleSheet();

// Sets a property the style sheet selects on ("primary", "subdued", ...)
// and restyles the widget when it changed.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

}  // namespace orvik::ui
