#pragma once

#include "src/platform/clipboard.h"

namespace orvik::platform {

// The clipboard of the running Qt platform (X11 selections, or an in-process
// clipboard when headless). Calls from worker threads are carried to the GUI
// thread, where Qt's clipboard lives, and waited for with a bounded wait.
class SystemClipboard final : public Clipboard {
public:
    std::expected<void, QString> write_text(const QString &text) override;
    std::expected<QString, QString> read_text() override;
};

}  // namespace orvik::platform
