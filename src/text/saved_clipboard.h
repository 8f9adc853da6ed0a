#pragma once
// The full clipboard content remembered by the last snapshot. The snapshot
// hands only its text to the user interface, which brings that text back to
// the restore; the other formats (images, file lists, rich text) wait here
// so that the restore can put everything back, not only the text.

#include "src/platform/clipboard.h"

#include <mutex>
#include <optional>

namespace orvik::native {

class SavedClipboard {
public:
    void keep(const QString &text, platform::ClipboardContent content)
    {
        std::lock_guard lock(mutex_);
        saved_ = Saved{text, std::move(content)};
    }

    // The remembered content when it belongs to `text` (the snapshot's own
    // text came back); the memory is cleared either way.
    std::optional<platform::ClipboardContent> take_for(const std::optional<QString> &text)
    {
        std::lock_guard lock(mutex_);
        auto saved = std::exchange(saved_, std::nullopt);
        if (!saved || !text || saved->text != *text || saved->content.empty())
            return std::nullopt;
        return std::move(saved->content);
    }

private:
    struct Saved {
        QString text;
        platform::ClipboardContent content;
    };
    std::mutex mutex_;
    std::optional<Saved> saved_;
};

}  // namespace orvik::native
