#pragma once
// Typing text into the application in front: stage it on the clipboard and
// send the paste shortcut. The clipboard keeps the text afterwards, so the
// user can still paste by hand when the shortcut fails.

#include "src/text/text_environment.h"

#include <QString>

#include <expected>

namespace orvik::native {

std::expected<void, QString> paste_into_active_window(const QString &text, const TextEnvironment &env);

}  // namespace orvik::native
