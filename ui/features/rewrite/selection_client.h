#pragma once
// Taking the selected text out of the application in front, and putting a
// rewrite back over it, through the native layer.

#include "bridge/bridge.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <optional>

namespace orvik::ui {

struct CapturedSelection {
    QString selection;                         // "" when nothing could be read
    std::optional<QString> previousClipboard;  // the clipboard's text before the capture
};

// The clipboard is saved before the selection is read, since reading it
// goes through the clipboard. Failures give an empty selection or no saved
// clipboard. Without a native layer (`bridge` null) nothing is captured.
QCoro::Task<CapturedSelection> captureSelectionFromActiveApp(bridge::Bridge *bridge);

// Pastes `text` over the selection and then, whatever the paste did, puts
// the saved clipboard back; a failed paste is reported after the restore.
QCoro::Task<std::expected<void, QString>> pasteTransformedAndRestoreClipboard(bridge::Bridge *bridge, QString text,
                                                                              std::optional<QString> previous);

// Puts the saved clipboard back; a failure is ignored.
void restoreClipboard(bridge::Bridge *bridge, const std::optional<QString> &previous);

}  // namespace orvik::ui
