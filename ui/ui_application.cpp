/*
 * Installs the interface text style and wraps event dispatch in a catch-all.
 */
#include "ui/ui_application.h"

#include "ui/core/widgets/interface_text_style.h"
#include "ui/features/consent/unhandled_errors.h"

namespace orvik::ui {

UiApplication::UiApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new InterfaceTextStyle);
}

bool UiApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledError(std::current_exception(), QStringLiteral("window.error"));
        // False marks the event as unhandled; the report files the error under the window.error
        // tag.
        return false;
    }
}

}  // namespace orvik::ui
