/*
 * Tells which desktop system is in use, either from the build target or from a platform text.
 */
#include "ui/core/base/host_platform.h"

#include <QtGlobal>

namespace orvik::ui {

HostPlatform currentHostPlatform()
{
#if defined(Q_OS_MACOS)
    // Decided at compile time; any system other than macOS and Windows counts as Linux.
    return HostPlatform::Mac;
#elif defined(Q_OS_WIN)
    return HostPlatform::Windows;
#else
    return HostPlatform::Linux;
#endif
}

HostPlatform hostPlatformFromText(const QString &platformText)
{
    // "mac" is checked first, so a text containing both words gives Mac.
    if (platformText.contains(QLatin1StringView("mac"), Qt::CaseInsensitive))
        return HostPlatform::Mac;
    if (platformText.contains(QLatin1StringView("win"), Qt::CaseInsensitive))
        return HostPlatform::Windows;
    return HostPlatform::Linux;
}

}  // namespace orvik::ui
