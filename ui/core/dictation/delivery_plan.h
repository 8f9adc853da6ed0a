#pragma once
// How a finished dictation reaches the user, by the paste behaviour.

#include <QString>

#include <optional>

namespace orvik::ui {

enum class DeliveryAction { ShowPreview, Copy, Paste, PasteUnavailable };

struct DeliveryPlan {
    DeliveryAction action;
    bool showPreview = false;
    bool copyToClipboard = false;
    bool directPaste = false;
    QString status;

    bool operator==(const DeliveryPlan &) const = default;
};

// `directPasteAvailable` is true whenever the native layer is present;
// `alreadyCopied` when the transcription step put the text on the clipboard.
// An unknown behaviour is treated as "direct", the default.
DeliveryPlan planDelivery(const QString &pasteBehavior, bool directPasteAvailable, bool alreadyCopied);

// The plan after a failed direct paste: preview and clipboard instead.
DeliveryPlan pasteFailedFallback(bool alreadyCopied);

// The plan when the native layer answers that no keystroke can reach the
// window in front (a Wayland desktop without the portal's remote keyboard,
// or one whose dialog declined it): the text is already on the clipboard,
// and the status says why while `noticeDue` (once per run); nothing for any
// other paste error.
std::optional<DeliveryPlan> clipboardOnlyFallback(const QString &pasteError, bool noticeDue);

}  // namespace orvik::ui
