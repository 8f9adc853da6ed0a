#pragma once
// The system clipboard as a facility the native commands can use from any
// thread. Failures carry the facility's own description.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <utility>

namespace orvik::platform {

// Everything the clipboard offered at one moment: every format (MIME type)
// with its bytes, so that images, file lists and rich text survive a round
// trip, not only plain text. No formats means an empty clipboard.
struct ClipboardContent {
    QList<std::pair<QString, QByteArray>> formats;

    bool empty() const { return formats.isEmpty(); }
    friend bool operator==(const ClipboardContent &, const ClipboardContent &) = default;
};

// The plain text of a content: its "text/plain;charset=utf-8" or
// "text/plain" format read as UTF-8; empty when it has neither.
QString plain_text_of(const ClipboardContent &content);

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::expected<void, QString> write_text(const QString &text) = 0;
    virtual std::expected<QString, QString> read_text() = 0;

    virtual std::expected<ClipboardContent, QString> read_content() = 0;
    virtual std::expected<void, QString> write_content(const ClipboardContent &content) = 0;

    // Calls `done` once another application has fetched the content this
    // process last put on the clipboard, once that content is no longer the
    // clipboard's (replaced, or never ours), or when `limit` has passed,
    // whichever comes first. `done` runs on the clipboard's own (GUI) thread,
    // exactly once. Callable from any thread.
    virtual void when_content_taken(std::chrono::milliseconds limit, std::function<void()> done) = 0;
};

// Blocks the calling thread until when_content_taken fires. Never call it on
// the GUI thread: that thread serves the other application's request.
void wait_until_content_taken(Clipboard &clipboard, std::chrono::milliseconds limit);

}  // namespace orvik::platform
