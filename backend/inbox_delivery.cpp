/*
 * Keeps a dictation from elsewhere in History under a fresh job id, calls `ctx.telegram.mark_used`
 * for the user, and publishes an `inbox.push` event carrying the History id to the user's streams;
 * with zero streams the item is still kept.
 */
#include "backend/inbox_delivery.h"

#include "backend/secure_token.h"
#include "backend/time_format.h"

#include <nlohmann/json.hpp>

namespace orvik::backend {

InboxDelivery deliver_inbox_push(BackendContext &ctx, const UserRecord &user, const std::string &text,
                                 const std::string &source_device, const std::string &lang)
{
    const std::int64_t received_at = ctx.now_ms();
    const HistoryItem item =
        ctx.history.add(user.id, random_id("job"), text, "transcribe_only", "phone", lang.empty() ? "auto" : lang);
    ctx.telegram.mark_used(user.id);
    const nlohmann::json event{
        {"type", "inbox.push"},
        {"id", item.id},
        {"text", text},
        {"metadata", {{"source_device", source_device}, {"lang", lang}, {"received_at", iso8601_utc(received_at)}}},
    };
    return {.streams = ctx.inbox.publish(user.id, event.dump()), .history_id = item.id};
}

}  // namespace orvik::backend
