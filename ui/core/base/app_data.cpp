/*
 * Builds the per-user data directory path from Qt's generic data location plus the application
 * identifier.
 */
#include "ui/core/base/app_data.h"

#include <QStandardPaths>

namespace orvik::ui {

QString appDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/com.orvik.desktop");
}

}  // namespace orvik::ui
