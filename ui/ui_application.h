#pragma once
// The desktop app's application object: an exception that escapes an event
// handler is reported as an uncaught error, and the event loop carries on
// instead of unwinding through Qt.

#include <QApplication>

namespace orvik::ui {

class UiApplication final : public QApplication {
    Q_OBJECT
public:
    UiApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace orvik::ui
