#pragma once
// How a finished dictation reaches the user, by the paste behaviour.

#include <QString>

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

}  // namespace orvik::ui
