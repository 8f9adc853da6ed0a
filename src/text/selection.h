#pragma once
// The steps of rewriting the text selected in another application: remember
// the clipboard, copy the selection and read it back, paste the replacement,
// and put the remembered clipboard back. The user interface runs them in
// that order.

#include "src/text/saved_clipboard.h"
#include "src/text/text_environment.h"

#include <QString>

#include <expected>
#include <optional>

namespace orvik::native {

std::expected<QString, QString> selection_transform_snapshot_clipboard(const TextEnvironment &env,
                                                                       SavedClipboard &saved);
std::expected<QString, QString> selection_transform_read_selection(const TextEnvironment &env);
std::expected<void, QString> selection_transform_paste(const QString &transformed, const TextEnvironment &env);
std::expected<void, QString> selection_transform_restore_clipboard(const std::optional<QString> &previous,
                                                                   const TextEnvironment &env, SavedClipboard &saved);

}  // namespace orvik::native
