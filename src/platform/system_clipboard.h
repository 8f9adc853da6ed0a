#pragma once

#include "src/platform/clipboard.h"

#include <memory>

namespace orvik::platform {

// The clipboard of the running Qt platform (X11 selections, or an in-process
// clipboard when headless). Calls from worker threads are carried to the GUI
// thread, where Qt's clipboard lives, and waited for with a bounded wait.
// Content this process puts on the clipboard reports when another
// application fetches it, which is how callers know a paste has landed.
class SystemClipboard final : public Clipboard {
public:
    // Reads the content (only its plain text when asked) on the calling
    // thread: the platform's own bounded reader, used from worker threads.
    using ContentReader = std::function<std::expected<ClipboardContent, QString>(bool text_only)>;

    explicit SystemClipboard(ContentReader reader = {});
    ~SystemClipboard() override;

    std::expected<void, QString> write_text(const QString &text) override;
    std::expected<QString, QString> read_text() override;
    std::expected<ClipboardContent, QString> read_content() override;
    std::expected<void, QString> write_content(const ClipboardContent &content) override;
    void when_content_taken(std::chrono::milliseconds limit, std::function<void()> done) override;

    class Tracker;

private:
    bool off_gui_thread() const;

    ContentReader reader_;
    std::shared_ptr<Tracker> tracker_;
};

}  // namespace orvik::platform
