/*
 * Delivers a finished dictation: post-processes and commits the text, then follows the plan from
 * planDelivery to paste into the active window through the bridge, open a preview window, copy to
 * the clipboard and set a status. The owner is watched with a QPointer across the suspensions;
 * once it is gone only the clipboard copy and the first-dictation mark happen, with no further
 * calls on the target. A failed clipboard write shows an error whose retry copies the same text
 * again. The privacy helpers read the service receipt for how long audio stayed in memory.
 */
#include "ui/core/dictation/delivery.h"

#include "ui/core/base/clipboard_writer.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/service/bridge_call.h"
#include "ui/i18n/translator.h"

#include <QPointer>

#include <cmath>
#include <memory>

namespace orvik::ui {
namespace {

void markFirstDictationCompleted(Storage *storage)
{
    // A null storage is skipped.
    if (storage != nullptr)
        storage->setItem(keys::kCompletedTestRecording, QStringLiteral("1"));
}

// The clipboard card's button copies the same text again, as often as asked.
void copyOrShowError(DeliveryTarget &target, const QString &text, HostPlatform platform)
{
    if (target.writeClipboard(text))
        return;
    const DictationError error{ErrorVariant::Clipboard, clipboardFailureReason(platform), false};
    // A failed retry shows the same error with the same retry again.
    target.showError(error, [&target, text, platform] { copyOrShowError(target, text, platform); });
}

}  // namespace

QString clipboardFailureReason(HostPlatform platform)
{
    // Linux has its own reason; every other platform gets the Windows text.
    if (platform == HostPlatform::Linux)
        return i18n::englishText(QStringLiteral("error.reason.clipboard_linux"));
    return i18n::englishText(QStringLiteral("error.reason.clipboard_windows"));
}

std::optional<qint64> privacyInMemoryMs(const std::optional<QJsonObject> &receipt)
{
    // Only a receipt whose retention policy is "none" gives a time.
    if (!receipt || receipt->value(QLatin1StringView("audioRetentionPolicy")).toString() != QLatin1StringView("none"))
        return std::nullopt;
    const QJsonValue ms = receipt->value(QLatin1StringView("audioInMemoryMs"));
    // Non-numbers, NaN and infinity give nothing; the time is rounded to whole milliseconds, 12.5
    // becoming 13.
    if (!ms.isDouble() || !std::isfinite(ms.toDouble()))
        return std::nullopt;
    return std::llround(ms.toDouble());
}

std::optional<QString> privacyNote(const std::optional<QJsonObject> &receipt)
{
    const auto ms = privacyInMemoryMs(receipt);
    if (!ms)
        return std::nullopt;
    // Always English, not translated.
    return QStringLiteral("Audio discarded after %1 ms").arg(*ms);
}

QCoro::Task<QString> deliver(DictationResult result, DeliveryContext context, DeliveryTarget &target,
                             const QObject *owner)
{
    // Becomes null if the owner is destroyed while this coroutine is suspended.
    const QPointer<const QObject> present(owner);
    const QString text = target.postProcess(result.text);
    target.commitDictation(text);

    // Built outside the co_await expressions: g++ 12 cannot keep a braced
    // initializer with string literals alive across a suspension.
    QJsonObject textArgs;
    textArgs.insert(QStringLiteral("text"), text);
    // The plan depends on the paste setting, whether a native layer exists and whether the result
    // was already copied.
    DeliveryPlan plan = planDelivery(context.pasteBehavior, context.bridge != nullptr, result.copied);
    if (plan.directPaste) {
        const bridge::Result pasted =
            co_await invokeCommand(*context.bridge, QStringLiteral("paste_into_active_window"), textArgs);
        if (!pasted) {
            // Asked only while the owner is there: the notice belongs to it.
            const bool noticeDue = present && target.takeClipboardOnlyNotice();
            // When clipboardOnlyFallback gives no plan for the error, the general paste-failed
            // plan applies.
            plan = clipboardOnlyFallback(pasted.error(), noticeDue).value_or(pasteFailedFallback(result.copied));
        }
    }
    // Without a native layer the text simply stays in the main card; a
    // preview window that fails to open is not worth an error.
    if (plan.showPreview && context.bridge != nullptr)
        co_await invokeCommand(*context.bridge, QStringLiteral("orvik_show_preview_window"), textArgs);
    if (!present) {
        if (plan.copyToClipboard)
            writeClipboardText(text);
        markFirstDictationCompleted(context.localStorage);
        co_return text;
    }

    // Reached only with the owner present.
    target.keepResultDetails(result);

    // On a clipboard failure the error replaces the status, but the first dictation still counts
    // as completed.
    if (plan.copyToClipboard && !target.writeClipboard(text)) {
        const DictationError error{ErrorVariant::Clipboard, clipboardFailureReason(context.platform), false};
        const HostPlatform platform = context.platform;
        target.showError(error, [&target, text, platform] { copyOrShowError(target, text, platform); });
        markFirstDictationCompleted(context.localStorage);
        co_return text;
    }
    target.setStatus(plan.status);
    markFirstDictationCompleted(context.localStorage);
    co_return text;
}

}  // namespace orvik::ui
