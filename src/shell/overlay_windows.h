#pragma once
// The two overlay windows: the recording indicator (a small badge at the
// top-right of the primary display that never takes focus, with its phases
// and auto-hide) and the preview window with the text waiting in it.

#include "bridge/bridge.h"

#include <QPoint>
#include <QRect>

#include <expected>

class QWidget;

namespace orvik::native {

class CommandDispatcher;
class Shell;

inline constexpr char kIndicatorLabel[] = "recording-indicator";
inline constexpr char kPreviewLabel[] = "preview";

// Top-left corner, in logical pixels, that puts a 96-pixel-wide badge with
// its right edge 2 pixels from the right of `screen` and its top at the
// top: computed in physical pixels of a display with scale `scale`.
QPoint indicator_position(const QRect &screen, qreal scale);

// Main thread only.
std::expected<QWidget *, QString> ensure_recording_indicator_window(Shell &shell);

bridge::Result show_recording_indicator(Shell &shell);
bridge::Result set_recording_indicator_phase(Shell &shell, const QString &phase);
bridge::Result hide_recording_indicator(Shell &shell);
bridge::Result show_preview_window(Shell &shell, const QString &text);
bridge::Result take_preview_text(Shell &shell);
bridge::Result hide_preview_window(Shell &shell);

void register_overlay_commands(CommandDispatcher &dispatcher, Shell &shell);

}  // namespace orvik::native
