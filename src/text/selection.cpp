#include "src/text/selection.h"

#include "src/lib/blocking_task.h"
#include "src/platform/clipboard.h"
#include "src/text/keystroke.h"
#include "src/text/paste.h"

namespace orvik::native {

using namespace std::chrono_literals;

namespace {

// How long a restore waits for the paste target to fetch the replacement.
// Applications that read the clipboard late would otherwise paste the
// restored content instead.
constexpr auto kPasteFetchLimit = 2s;

// After the copy keystroke the application copies in its own time: the
// emptied clipboard is read again at this pace until it holds the copy, and
// for at most this long, which is also how long "nothing selected" takes.
constexpr auto kCopyPoll = 10ms;
constexpr int kCopyPolls = 30;

}  // namespace

std::expected<QString, QString> selection_transform_snapshot_clipboard(const TextEnvironment &env,
                                                                       SavedClipboard &saved)
{
    // One read of every format, off the GUI thread where the platform allows:
    // its text is what the caller gets back, the rest waits for the restore.
    auto content = env.clipboard.read_content();
    if (!content)
        return std::unexpected(QStringLiteral("could not read clipboard: ") + content.error());
    QString text = platform::plain_text_of(*content);
    saved.keep(text, std::move(*content));
    return text;
}

std::expected<QString, QString> selection_transform_read_selection(const TextEnvironment &env)
{
    if (auto cleared = env.clipboard.write_text(QString()); !cleared)
        return std::unexpected(QStringLiteral("could not clear clipboard before copy: ") + cleared.error());
    auto sent = run_and_await<std::expected<void, QString>>(
        env.keystroke_pool, [&input = env.input] { return send_copy_keystroke(input); });
    if (!sent)
        return std::unexpected(QStringLiteral("copy task join failed: ") + sent.error());
    if (!*sent)
        return std::unexpected(sent->error());
    for (int poll = 1;; ++poll) {
        env.pause(kCopyPoll);
        auto selection = env.clipboard.read_text();
        if (!selection)
            return std::unexpected(QStringLiteral("could not read selection from clipboard: ") + selection.error());
        if (!selection->isEmpty() || poll == kCopyPolls)
            return *selection;
    }
}

std::expected<void, QString> selection_transform_paste(const QString &transformed, const TextEnvironment &env)
{
    return paste_into_active_window(transformed, env);
}

std::expected<void, QString> selection_transform_restore_clipboard(const std::optional<QString> &previous,
                                                                   const TextEnvironment &env, SavedClipboard &saved)
{
    auto content = saved.take_for(previous);
    if (!previous)
        return {};
    env.pause(150ms);
    platform::wait_until_content_taken(env.clipboard, kPasteFetchLimit);
    auto restored = content ? env.clipboard.write_content(*content) : env.clipboard.write_text(*previous);
    if (!restored)
        return std::unexpected(QStringLiteral("could not restore clipboard: ") + restored.error());
    return {};
}

}  // namespace orvik::native
