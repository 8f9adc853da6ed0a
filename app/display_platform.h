#pragma once

namespace orvik::app {

// Chooses Qt's offscreen platform when the session has no display, so that
// the process still starts (headless runs, CI, a text console) instead of
// aborting. Must run before the application object is created.
// Returns true when a display is expected to be available.
bool choose_display_platform();

}  // namespace orvik::app
