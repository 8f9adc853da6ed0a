#pragma once
// Everything a request handler can reach: the stores, the recogniser, the
// inbox hub and the configuration of this instance.

#include "backend/accounts.h"
#include "backend/backend_options.h"
#include "backend/clock.h"
#include "backend/database.h"
#include "backend/history_store.h"
#include "backend/inbox_hub.h"
#include "backend/rate_limiter.h"
#include "backend/recognizer.h"
#include "backend/synced_settings.h"
#include "backend/telegram_links.h"
#include "backend/usage_meter.h"

#include <memory>
#include <string>

namespace orvik::backend {

struct BackendContext {
    BackendContext(BackendOptions opts, std::unique_ptr<Recognizer> rec, Clock clk, std::unique_ptr<Database> database)
        : options(std::move(opts)), clock(std::move(clk)), db(std::move(database)), accounts(*db, clock),
          settings(*db, clock), history(*db, clock), usage(*db, clock), telegram(*db, clock),
          inbox(options.max_inbox_streams), quota(options.quota, clock),
          registrations(options.registration_quota, clock), recognizer(std::move(rec))
    {
    }

    void log(const std::string &line) const;
    std::int64_t now_ms() const { return to_unix_ms(clock()); }

    BackendOptions options;
    Clock clock;
    std::unique_ptr<Database> db;
    AccountStore accounts;
    SettingsStore settings;
    HistoryStore history;
    UsageMeter usage;
    TelegramLinks telegram;
    InboxHub inbox;
    RateLimiter quota;
    // Per peer address.
    RateLimiter registrations;
    std::unique_ptr<Recognizer> recognizer;
    // Authorises the command-line tools on the admin endpoints.
    std::string admin_token;
    // Where this instance can be reached from this computer, once bound.
    std::string local_url;
};

}  // namespace orvik::backend
