#pragma once
// Asks the native layer which window is in front and matches it.

#include "bridge/bridge.h"
#include "ui/features/catalogue/app_lookup.h"

#include <QCoroTask>

namespace orvik::ui {

// Nothing is asked when suggestions are off or there is no native bridge
// (`bridge` null); every failure gives the no-match result.
QCoro::Task<AppLookupResult> lookupActiveWindow(bridge::Bridge *bridge, bool enabled, QList<AppUserRule> userRules);

}  // namespace orvik::ui
