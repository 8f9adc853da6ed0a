/*
 * Lists the nine events the native layer sends, each with a readable description of its payload.
 * isKnownEvent checks a name against them with a linear strcmp scan.
 */
#include "bridge/event_table.h"

#include <array>
#include <cstring>

namespace orvik::bridge {
namespace {

constexpr std::array kEvents = std::to_array<EventSpec>({
    {events::kHotkey, "\"pressed\" or \"released\""},
    {events::kSelectionHotkey, "\"pressed\" or \"released\""},
    {events::kTrayAction, "\"start-recording\", \"stop-recording\", \"toggle-recording\", \"view-history\" or "
                          "\"view-settings\""},
    {events::kIndicatorPhase, "phase name (string)"},
    {events::kPreviewText, "text (string)"},
    {events::kUpdateAvailable, "new version (string)"},
    {events::kUpdateInstallProgress, "UpdateInstallProgress record"},
    {events::kServicesReady, "null"},
    {events::kKeychainAvailable, "null"},
});

}  // namespace

std::span<const EventSpec> eventTable()
{
    return kEvents;
}

// The name must be a non-null, NUL-terminated string, and matching is exact and case-sensitive.
bool isKnownEvent(const char *name)
{
    for (const auto &e : kEvents) {
        if (std::strcmp(e.name, name) == 0)
            return true;
    }
    return false;
}

}  // namespace orvik::bridge
