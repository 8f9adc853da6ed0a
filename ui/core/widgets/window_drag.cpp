/*
 * Moves a frameless window when a handle widget is dragged with the left button, by filtering the
 * handle's mouse events. A press first asks the window system to run the move itself. Only when
 * that is refused does the filter record the grab offset and move the window on each mouse move
 * until the release.
 */
#include "ui/core/widgets/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace orvik::ui {

WindowDrag::WindowDrag(QWidget *handle) : QObject(handle), handle_(handle)
{
    handle->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != handle_)
        return false;
    QWidget *window = handle_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The window manager moves the window itself where it can; that
        // keeps snapping and multi-screen moves working.
        if (window->windowHandle() && window->windowHandle()->startSystemMove())
            return true;
        dragging_ = true;
        // The offset keeps the same point of the window under the cursor: a press at 110,60 on a
        // frame at 100,50 gives 10,10.
        grabOffset_ = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (!dragging_)
            return false;
        window->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - grabOffset_);
        return true;
    case QEvent::MouseButtonRelease:
        if (!dragging_)
            return false;
        dragging_ = false;
        return true;
    default: break;
    }
    return false;
}

}  // namespace orvik::ui
