/*
 * Drives the native layer's selection commands. A capture snapshots the clipboard, then reads the
 * selection, keeping each answer only if it came back as a string. A paste sends the rewrite, then
 * always awaits the clipboard restore before it reports how the paste went. restoreClipboard sends
 * the restore without waiting.
 */
#include "ui/features/rewrite/selection_client.h"

#include "ui/core/service/bridge_call.h"

namespace orvik::ui {
namespace {

QJsonObject restoreArgs(const std::optional<QString> &previous)
{
    // When nothing was saved, previous is sent as JSON null rather than left out.
    return {{QStringLiteral("previous"), previous ? QJsonValue(*previous) : QJsonValue(QJsonValue::Null)}};
}

}  // namespace

QCoro::Task<CapturedSelection> captureSelectionFromActiveApp(bridge::Bridge *bridge)
{
    CapturedSelection captured;
    if (!bridge)
        co_return captured;
    const bridge::Result snapshot =
        co_await invokeCommand(*bridge, QStringLiteral("selection_transform_snapshot_clipboard"));
    // A failed or non-string snapshot leaves previousClipboard unset, which later restores as
    // null.
    if (snapshot && snapshot->isString())
        captured.previousClipboard = snapshot->toString();
    const bridge::Result selection =
        co_await invokeCommand(*bridge, QStringLiteral("selection_transform_read_selection"));
    if (selection && selection->isString())
        captured.selection = selection->toString();
    co_return captured;
}

QCoro::Task<std::expected<void, QString>> pasteTransformedAndRestoreClipboard(bridge::Bridge *bridge, QString text,
                                                                              std::optional<QString> previous)
{
    // Without a native layer, the paste reports success with nothing done.
    if (!bridge)
        co_return std::expected<void, QString>{};
    const QJsonObject pasteArgs{{QStringLiteral("transformed"), text}};
    const bridge::Result pasted =
        co_await invokeCommand(*bridge, QStringLiteral("selection_transform_paste"), pasteArgs);
    // The restore waits for the paste: the application may still be reading
    // the rewrite from the clipboard.
    const QJsonObject args = restoreArgs(previous);
    // The restore's own result is not checked; only the paste's failure is returned.
    co_await invokeCommand(*bridge, QStringLiteral("selection_transform_restore_clipboard"), args);
    if (!pasted)
        co_return std::unexpected(pasted.error());
    co_return std::expected<void, QString>{};
}

void restoreClipboard(bridge::Bridge *bridge, const std::optional<QString> &previous)
{
    if (bridge)
        invokeAndForget(*bridge, QStringLiteral("selection_transform_restore_clipboard"), restoreArgs(previous));
}

}  // namespace orvik::ui
