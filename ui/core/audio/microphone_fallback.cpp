/*
 * Tracks one chosen input across calls, returning the id to open and reporting FellBack or
 * Returned only on the call where its presence changes; a new choice resets that memory.
 */
#include "ui/core/audio/microphone_fallback.h"

namespace orvik::ui {

MicrophoneFallback::Step MicrophoneFallback::follow(const QString &chosenId, const QStringList &presentIds)
{
    if (chosenId != chosenId_) {
        chosenId_ = chosenId;
        fallenBack_ = false;
    }
    if (chosenId.isEmpty())
        return {};
    if (presentIds.contains(chosenId)) {
        const bool wasMissing = std::exchange(fallenBack_, false);
        return {chosenId, wasMissing ? Change::Returned : Change::None};
    }
    const bool wasMissing = std::exchange(fallenBack_, true);
    return {QString(), wasMissing ? Change::None : Change::FellBack};
}

}  // namespace orvik::ui
