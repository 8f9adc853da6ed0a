/*
 * Decides, from environment variables alone, whether Qt gets a real display or the offscreen
 * plugin.
 */
#include "app/display_platform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace orvik::app {

bool choose_display_platform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1StringView("offscreen");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    return true;
}

}  // namespace orvik::app
