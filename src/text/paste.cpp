/*
 * Pastes text by staging it on the clipboard, pausing briefly and then sending the paste keystroke
 * as a task on the keystroke pool, whose result is awaited.
 */
#include "src/text/paste.h"

#include "src/lib/blocking_task.h"
#include "src/platform/clipboard.h"
#include "src/text/keystroke.h"

namespace orvik::native {

using namespace std::chrono_literals;

std::expected<void, QString> paste_into_active_window(const QString &text, const TextEnvironment &env)
{
    // An empty payload is refused before the clipboard is touched.
    if (text.isEmpty())
        return std::unexpected(QStringLiteral("paste payload is empty"));
    if (auto staged = env.clipboard.write_text(text); !staged)
        return std::unexpected(QStringLiteral("could not stage paste on clipboard: ") + staged.error());
    env.pause(30ms);  // lets the clipboard change settle before the target reads it
    auto sent = run_and_await<std::expected<void, QString>>(
        env.keystroke_pool, [&input = env.input] { return send_paste_keystroke(input); });
    // The outer error is the task join; the inner keystroke outcome is returned unchanged.
    if (!sent)
        return std::unexpected(QStringLiteral("paste task join failed: ") + sent.error());
    return *sent;
}

}  // namespace orvik::native
