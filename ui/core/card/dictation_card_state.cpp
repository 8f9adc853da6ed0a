/*
 * Derives the card's view from a DictationCardState with plain functions that keep no state
 * between calls. slipState picks one SlipState through checks in a fixed order. earlierList uses
 * that state to decide whether the Earlier list shows and which History items fill it.
 * dictatingLocked tells whether a dictation runs.
 */
#include "ui/core/card/dictation_card_state.h"

namespace orvik::ui {
namespace {

constexpr qsizetype kEarlierItems = 3;

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

SlipState slipState(const DictationCardState &state)
{
    // Without sign-in, no other input matters: a saved session that is still unchecked shows as
    // Offline, and anything else shows as SignedOut.
    if (!state.signedIn)
        return state.sessionUnchecked ? SlipState::Offline : SlipState::SignedOut;
    if (state.processing)
        return SlipState::Processing;
    if (state.recording)
        return SlipState::Recording;
    if (state.error)
        return SlipState::Error;
    if (state.offline)
        return SlipState::Offline;
    // The transcript counts as blank when only whitespace is left, so a transcript of " \n" with
    // zero loaded items still gives FirstRun unless it was dismissed.
    if (!state.firstRunDismissed && isBlank(state.transcript) && state.historyItems.isEmpty())
        return SlipState::FirstRun;
    if (!state.storeHistory)
        return SlipState::HistoryOff;
    return isBlank(state.transcript) ? SlipState::IdleEmpty : SlipState::IdleWithSlip;
}

EarlierList earlierList(const DictationCardState &state, SlipState slip)
{
    EarlierList list;
    // A session still waiting for the service has no History to speak of.
    if (!state.signedIn)
        return list;
    switch (slip) {
    case SlipState::SignedOut:
    case SlipState::FirstRun:
    case SlipState::Recording:
    case SlipState::Processing: return list;
    default: break;
    }
    if (!state.storeHistory) {
        list.visible = true;
        list.historyOff = true;
        return list;
    }
    // The dictation in the card is not repeated below it.
    const QString current = state.transcript.trimmed();
    for (const EarlierItem &item : state.historyItems) {
        // An item is skipped when its id matches the card's History id, or when its trimmed text
        // equals the trimmed transcript. An empty transcriptHistoryId never matches, so the id
        // check only applies when the card shows a History item.
        const bool sameItem = !state.transcriptHistoryId.isEmpty() && item.id == state.transcriptHistoryId;
        if (sameItem || (!current.isEmpty() && item.text.trimmed() == current))
            continue;
        list.items.append(item);
        // The list stops once kEarlierItems items are collected, so at most three show even when
        // more History is loaded.
        if (list.items.size() == kEarlierItems)
            break;
    }
    list.visible = !list.items.isEmpty();
    return list;
}

bool dictatingLocked(const DictationCardState &state)
{
    return state.recording || state.processing;
}

}  // namespace orvik::ui
