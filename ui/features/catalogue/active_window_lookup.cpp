/*
 * Awaits the native command "get_active_window_context" and, when the reply is a JSON object,
 * builds a WindowSnapshot from it, matching through lookupWithUserRules when userRules holds any
 * rule and through lookupApp otherwise.
 */
#include "ui/features/catalogue/active_window_lookup.h"

#include "ui/core/service/bridge_call.h"

namespace orvik::ui {

QCoro::Task<AppLookupResult> lookupActiveWindow(bridge::Bridge *bridge, bool enabled, QList<AppUserRule> userRules)
{
    if (!enabled || bridge == nullptr)
        co_return unknownLookupResult();
    const bridge::Result context = co_await invokeCommand(*bridge, QStringLiteral("get_active_window_context"));
    if (!context || !context->isObject())
        co_return unknownLookupResult();
    const WindowSnapshot snapshot = WindowSnapshot::fromJson(context->toObject());
    if (userRules.isEmpty())
        co_return lookupApp(snapshot);
    co_return lookupWithUserRules(snapshot, userRules);
}

}  // namespace orvik::ui
