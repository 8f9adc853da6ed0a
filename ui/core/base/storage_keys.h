#pragma once
// Every key the user interface keeps in its stores. Local keys are
// versioned or prefixed; the session keys live only for the process.

#include <QLatin1StringView>

namespace orvik::ui::keys {

using namespace Qt::StringLiterals;

// Local store.
inline constexpr QLatin1StringView kSettings = "orvik.desktop.settings.v1"_L1;
inline constexpr QLatin1StringView kSettingsAcked = "orvik.desktop.settings.acked.v1"_L1;
inline constexpr QLatin1StringView kConsent = "orvik.desktop.consent.v1"_L1;
inline constexpr QLatin1StringView kTransformOptIn = "orvik.transformV2OptIn.v1"_L1;
inline constexpr QLatin1StringView kWindowAwareSettings = "orvik.windowAwareSettings.v1"_L1;
inline constexpr QLatin1StringView kCustomDictionary = "orvik:customDictionary"_L1;
inline constexpr QLatin1StringView kDictionaryCategories = "orvik_dict_categories"_L1;
inline constexpr QLatin1StringView kTextSnippets = "orvik:textSnippets"_L1;
// Followed by the version whose update banner was dismissed.
inline constexpr QLatin1StringView kUpdateDismissedPrefix = "orvik_update_dismissed_"_L1;
inline constexpr QLatin1StringView kFirstRunDismissed = "orvik-first-run-dismissed"_L1;
// Older spelling of the first-run flag, migrated once.
inline constexpr QLatin1StringView kFirstRunSeenLegacy = "orvik_first_run_seen"_L1;
inline constexpr QLatin1StringView kCompletedTestRecording = "orvik_completed_test_recording"_L1;
// Everything under this prefix goes when the user wipes local data.
inline constexpr QLatin1StringView kWipePrefix = "orvik.desktop."_L1;

// Session store.
inline constexpr QLatin1StringView kLastTranscript = "orvik_last_transcript"_L1;
inline constexpr QLatin1StringView kLastTranscriptTime = "orvik_last_transcript_time"_L1;

}  // namespace orvik::ui::keys
