#pragma once
// Lets a part of a frameless window (a title bar, a badge) move the window
// it is in when dragged with the left button.

#include <QObject>
#include <QPoint>

class QWidget;

namespace orvik::ui {

class WindowDrag : public QObject {
public:
    // Installs itself on `handle`, whose top-level window is moved.
    explicit WindowDrag(QWidget *handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *handle_;
    QPoint grabOffset_;
    bool dragging_ = false;
};

}  // namespace orvik::ui
