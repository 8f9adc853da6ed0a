#include "ui/core/base/build_config.h"

#include <QtGlobal>

#ifndef ORVIK_DEFAULT_BACKEND_URL
#error "ORVIK_DEFAULT_BACKEND_URL comes from the CMake cache variable of the same name"
#endif

namespace orvik::ui {

QString defaultBackendUrl()
{
#ifdef ORVIK_DEVELOPER_BUILD
    const QString fromEnvironment = qEnvironmentVariable("ORVIK_BACKEND_URL").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#endif
    return QStringLiteral(ORVIK_DEFAULT_BACKEND_URL);
}

}  // namespace orvik::ui
