#pragma once
// Reads everything the X clipboard's owner offers over a connection of its
// own, on the calling thread, within a time limit and a size limit. Qt's own
// clipboard reads block the GUI thread for as long as the owner takes, and
// take every format whole however large; this reader is for worker threads.

#include "src/platform/clipboard.h"

#include <chrono>
#include <cstddef>
#include <expected>

namespace orvik::platform {

struct SelectionReadLimits {
    // For the whole read, every format included.
    std::chrono::milliseconds time{1500};
    // A format larger than this is left out; so are formats once the
    // content as a whole would grow past `total_bytes`.
    std::size_t format_bytes = 32u << 20;
    std::size_t total_bytes = 64u << 20;
};

// The owner's formats by MIME type. The text targets of X (UTF8_STRING and
// its older relatives) read as "text/plain" when the owner names no such MIME
// type itself. No owner gives empty content. Fails when no X display can be
// reached or the owner does not list its formats within the time limit;
// formats that do not arrive in time are left out.
// With `text_only`, only the plain text is read.
std::expected<ClipboardContent, QString> read_x11_clipboard(bool text_only = false,
                                                            const SelectionReadLimits &limits = {});

}  // namespace orvik::platform
