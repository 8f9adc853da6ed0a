#pragma once
// Writing a text to the system clipboard from the user interface.

#include <QString>

namespace orvik::ui {

// Puts `text` on the clipboard; false when the clipboard does not hold it
// afterwards (no clipboard, or the system refused it).
bool writeClipboardText(const QString &text);

}  // namespace orvik::ui
