#pragma once
// Delivers a dictation made away from the desktop (a phone, the Telegram
// bot): kept in History and pushed to the user's open inbox streams.

#include "backend/backend_context.h"

#include <cstddef>
#include <string>

namespace orvik::backend {

struct InboxDelivery {
    std::size_t streams = 0;  // open streams that received it
    std::string history_id;
};

InboxDelivery deliver_inbox_push(BackendContext &ctx, const UserRecord &user, const std::string &text,
                                 const std::string &source_device, const std::string &lang);

}  // namespace orvik::backend
