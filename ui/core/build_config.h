#pragma once
// Deployment values fixed when the client is built.

#include <QString>

namespace orvik::ui {

// The dictation service's base URL used when the user has not set one.
// Developer builds let the environment variable ORVIK_BACKEND_URL replace it.
QString defaultBackendUrl();

}  // namespace orvik::ui
