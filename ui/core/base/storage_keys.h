#pragma once
// Every key the user interface keeps in its stores. Local keys are
// versioned or prefixed; the session keys live only for the process.

#include <QLatin1StringView>

namespace orvik::ui::keys {
// Local store.
inline constexpr QLatin1StringView kSettings = QLatin1StringView("orvik.desktop.settings.v1");
inline constexpr QLatin1StringView kSettingsAcked = QLatin1StringView("orvik.desktop.settings.acked.v1");
inline constexpr QLatin1StringView kConsent = QLatin1StringView("orvik.desktop.consent.v1");
inline constexpr QLatin1StringView kTransformOptIn = QLatin1StringView("orvik.transformV2OptIn.v1");
inline constexpr QLatin1StringView kWindowAwareSettings = QLatin1StringView("orvik.windowAwareSettings.v1");
inline constexpr QLatin1StringView kCustomDictionary = QLatin1StringView("orvik:customDictionary");
inline constexpr QLatin1StringView kDictionaryCategories = QLatin1StringView("orvik_dict_categories");
inline constexpr QLatin1StringView kTextSnippets = QLatin1StringView("orvik:textSnippets");
// Followed by the version whose update banner was dismissed.
inline constexpr QLatin1StringView kUpdateDismissedPrefix = QLatin1StringView("orvik_update_dismissed_");
inline constexpr QLatin1StringView kFirstRunDismissed = QLatin1StringView("orvik-first-run-dismissed");
// Older spelling of the first-run flag, migrated once.
inline constexpr QLatin1StringView kFirstRunSeenLegacy = QLatin1StringView("orvik_first_run_seen");
inline constexpr QLatin1StringView kCompletedTestRecording = QLatin1StringView("orvik_completed_test_recording");
// The random id that groups one installation's usage events (no account, no
// device name). Outside the wipe prefix, like the analytics service's own
// state in a browser.
inline constexpr QLatin1StringView kAnalyticsDistinctId = QLatin1StringView("orvik_analytics_distinct_id");
// Everything under this prefix goes when the user wipes local data.
inline constexpr QLatin1StringView kWipePrefix = QLatin1StringView("orvik.desktop.");

// Session store.
inline constexpr QLatin1StringView kLastTranscript = QLatin1StringView("orvik_last_transcript");
inline constexpr QLatin1StringView kLastTranscriptTime = QLatin1StringView("orvik_last_transcript_time");
// Set once the opening of the app has been counted in this run.
inline constexpr QLatin1StringView kAppOpenedTracked = QLatin1StringView("orvik_app_opened_tracked");

}  // namespace orvik::ui::keys
