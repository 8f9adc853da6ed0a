#include "ui/ui_layer.h"

#include <QWidget>

namespace orvik::ui {

QWidget *UiLayer::create_view(const QString &label, const QString &query)
{
    // Each window gets its own view root; the screens are mounted into it.
    auto *view = new QWidget;
    view->setObjectName(query.isEmpty() ? label : query);
    return view;
}

}  // namespace orvik::ui
