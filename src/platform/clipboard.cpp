#include "src/platform/clipboard.h"

#include <future>
#include <memory>

namespace orvik::platform {

void wait_until_content_taken(Clipboard &clipboard, std::chrono::milliseconds limit)
{
    auto taken = std::make_shared<std::promise<void>>();
    auto future = taken->get_future();
    clipboard.when_content_taken(limit, [taken] { taken->set_value(); });
    // The margin covers a GUI thread that is gone (the process is shutting
    // down): the caller still gets on with its work.
    future.wait_for(limit + std::chrono::seconds(1));
}

QString plain_text_of(const ClipboardContent &content)
{
    for (const char *wanted : {"text/plain;charset=utf-8", "text/plain"}) {
        for (const auto &[format, bytes] : content.formats) {
            if (format == QLatin1StringView(wanted))
                return QString::fromUtf8(bytes);
        }
    }
    return {};
}

}  // namespace orvik::platform
