/*
 * Turns the paste behaviour into a DeliveryPlan saying whether to show a preview, copy, paste
 * directly, and which status to give. A "preview" or "clipboard" behaviour is honoured before
 * direct paste is considered. Two fallback plans cover a direct paste that failed.
 */
#include "ui/core/dictation/delivery_plan.h"

#include "ui/i18n/translator.h"

namespace orvik::ui {

DeliveryPlan planDelivery(const QString &pasteBehavior, bool directPasteAvailable, bool alreadyCopied)
{
    if (pasteBehavior == QLatin1StringView("preview")) {
        return {.action = DeliveryAction::ShowPreview,
                .showPreview = true,
                .status = QStringLiteral("Transcribed. Review the preview, then paste or copy when ready.")};
    }
    // copyToClipboard is false when the transcription step already copied the text, so the
    // clipboard is not written twice; the status then says the copy is done.
    if (pasteBehavior == QLatin1StringView("clipboard")) {
        return {.action = DeliveryAction::Copy,
                .copyToClipboard = !alreadyCopied,
                .status = alreadyCopied ? QStringLiteral("Transcribed and copied to clipboard.")
                                        : QStringLiteral("Transcribed. Copying to clipboard...")};
    }
    // Reached for "direct" and for any behaviour not matched above.
    if (directPasteAvailable) {
        return {.action = DeliveryAction::Paste,
                .directPaste = true,
                .status = QStringLiteral("Transcribed and typed into the active app.")};
    }
    // Without direct paste the text both goes to the clipboard (unless already there) and is shown
    // for review.
    return {.action = DeliveryAction::PasteUnavailable,
            .showPreview = true,
            .copyToClipboard = !alreadyCopied,
            .status = QStringLiteral(
                "Transcribed. Direct paste is not available in this build; copied to clipboard and showing preview.")};
}

DeliveryPlan pasteFailedFallback(bool alreadyCopied)
{
    return {.action = DeliveryAction::ShowPreview,
            .showPreview = true,
            .copyToClipboard = !alreadyCopied,
            .status = i18n::englishText(QStringLiteral("status.typing_failed"))};
}

std::optional<DeliveryPlan> clipboardOnlyFallback(const QString &pasteError, bool noticeDue)
{
    // Only errors carrying this exact phrase count as clipboard-only; any other paste error gives
    // nullopt, so the caller falls back elsewhere.
    if (!pasteError.contains(QLatin1StringView("direct paste is not available:")))
        return std::nullopt;
    const QString key = pasteError.contains(QLatin1StringView("declined"))
                            ? QStringLiteral("status.clipboard_only.declined")
                            : QStringLiteral("status.clipboard_only.no_portal");
    // copyToClipboard keeps its default false here, and once the notice has been shown the plain
    // copied status replaces the explanation.
    return DeliveryPlan{.action = DeliveryAction::Copy,
                        .status = noticeDue ? i18n::englishText(key)
                                            : QStringLiteral("Transcribed and copied to clipboard.")};
}

}  // namespace orvik::ui
