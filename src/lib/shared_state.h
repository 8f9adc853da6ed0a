#pragma once
// The four process-wide state objects the commands share. Each lives for the
// whole process behind its own mutex; callers touch one at a time and never
// call into the shell while holding a lock.

#include "src/platform/hotkey.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace orvik::native {

// A value guarded by its own mutex; the only way in is with().
template <typename T> class Guarded {
public:
    template <typename F> decltype(auto) with(F &&f)
    {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    std::mutex mutex_;
    T value_{};
};

// A global hotkey as registered with the system: modifier set plus the
// physical key, named by its W3C UI Events code ("KeyA", "Space", "F5").
using Hotkey = platform::Hotkey;

struct HotkeySlot {
    std::optional<QString> accelerator;  // exactly as passed to the successful register call
    std::optional<Hotkey> hotkey;        // what is registered with the system now
};

struct ActiveHotkeyData {
    HotkeySlot dictation;
    HotkeySlot selectionTransform;
};

struct TrayBlinkData {
    bool recording = false;
    std::uint64_t generation = 0;
};

struct IndicatorPhaseData {
    std::uint64_t generation = 0;
};

struct PendingPreviewData {
    std::optional<QString> text;
};

using ActiveHotkey = Guarded<ActiveHotkeyData>;
using TrayBlinkState = Guarded<TrayBlinkData>;
using IndicatorPhaseState = Guarded<IndicatorPhaseData>;
using PendingPreviewText = Guarded<PendingPreviewData>;

// The shell's state registry: created before the shell starts, never replaced.
struct SharedState {
    ActiveHotkey activeHotkey;
    PendingPreviewText pendingPreviewText;
    TrayBlinkState trayBlink;
    IndicatorPhaseState indicatorPhase;
};

}  // namespace orvik::native
