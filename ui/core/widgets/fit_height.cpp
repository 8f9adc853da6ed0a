/*
 * Gives a window the height its layout reports for the window's current width and leaves the width
 * unchanged; a window with no layout is left alone.
 */
#include "ui/core/widgets/fit_height.h"

#include <QLayout>
#include <QWidget>

namespace orvik::ui {

void fitHeightToWidth(QWidget *window)
{
    QLayout *layout = window->layout();
    if (!layout)
        return;
    layout->activate();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width()) : layout->totalSizeHint().height();
    window->resize(window->width(), height);
}

}  // namespace orvik::ui
