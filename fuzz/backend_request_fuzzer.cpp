// The backend's reading of request bodies, as its routes do it. The input is
// the Content-Type header, a newline, then the body: json_object_body, then
// the members the routes read (trimmed_string, merge_settings_update for
// PUT settings). The first line also goes through the other outside text the
// routes parse: the bearer token and the history cursor.
#include "backend/history_store.h"
#include "backend/http_support.h"
#include "backend/synced_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvik::backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const auto newline = input.find('\n');
    const std::string head = input.substr(0, newline);

    httplib::Request req;
    req.set_header("Content-Type", head);
    req.set_header("Authorization", head);
    if (newline != std::string::npos)
        req.body = input.substr(newline + 1);

    if (const auto token = bearer_token(req); token && (token->empty() || *token != trim_copy(*token)))
        std::abort();
    if (const auto cursor = HistoryStore::parse_cursor(head); cursor && *cursor <= 0)
        std::abort();

    const auto body = json_object_body(req);
    if (!body) {
        if (body.error().status != 415 && body.error().status != 422)
            std::abort();
        return 0;
    }
    if (!body->is_object())
        std::abort();
    for (const char *name : {"email", "device_name", "platform", "preset_id", "text", "target_language"}) {
        if (const auto value = trimmed_string(*body, name); value && *value != trim_copy(*value))
            std::abort();
    }
    const auto merged = merge_settings_update(SyncedSettings{}, *body);
    if (merged) {
        // What was accepted reads back the same from its wire form.
        const auto again = merge_settings_update(SyncedSettings{}, merged->to_json());
        if (!again || again->to_json() != merged->to_json())
            std::abort();
    } else if (merged.error().empty()) {
        std::abort();
    }
    (void)log_safe(req.body);
    return 0;
}
