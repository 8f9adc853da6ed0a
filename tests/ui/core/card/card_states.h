#pragma once
// The card states the card tests start from.

#include "ui/core/card/dictation_card_state.h"

namespace orvik::test {

// Signed in, past the first-run lesson, History on, Clean with the spoken
// language detected.
inline ui::DictationCardState signedInCardState()
{
    ui::DictationCardState state;
    state.signedIn = true;
    state.firstRunDismissed = true;
    state.storeHistory = true;
    state.mode = QStringLiteral("clean");
    state.inputLanguage = QStringLiteral("auto");
    return state;
}

}  // namespace orvik::test
