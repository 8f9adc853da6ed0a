// The inbox event stream and the Telegram link endpoints over loopback,
// driven by the admin endpoints the command-line tools use.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <condition_variable>

namespace orvik::backend::testing {
namespace {

// One open event stream, read on its own thread.
class StreamReader {
public:
    // `client_` is declared before `thread_`, so it is built before the thread starts and uses it.
    // The thread starts at once and blocks in `Get` for as long as the stream stays open.
    StreamReader(const std::string &url, const std::string &token)
        : client_(url), thread_([this, token] {
              auto &client = client_;
              // 60 seconds is well above the 20-second waits below and above the heartbeat gaps
              // the tests use.
              client.set_read_timeout(60);
              const auto result = client.Get(
                  "/api/desktop/inbox/stream?token=" + token, httplib::Headers{},
                  [this](const httplib::Response &res) {
                      std::lock_guard lock(mutex_);
                      status_ = res.status;
                      changed_.notify_all();
                      return true;
                  },
                  [this](const char *data, std::size_t size) {
                      std::lock_guard lock(mutex_);
                      text_.append(data, size);
                      changed_.notify_all();
                      return !stop_;
                  });
              std::lock_guard lock(mutex_);
              // `Get` can fail before any headers arrive. Setting -1 then still gives `status()` a
              // nonzero value, so its wait ends.
              if (!result && status_ == 0)
                  status_ = -1;
              // `ended_` wakes any waiter as soon as the stream closes, whatever the reason.
              ended_ = true;
              changed_.notify_all();
          })
    {
    }
    // `stop_` is set first, so a chunk arriving before the connection closes also aborts. `join`
    // must come last because the thread uses `client_` and the other members.
    ~StreamReader()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Closes the connection rather than waiting for the next heartbeat.
        client_.stop();
        thread_.join();
    }

    // Waits (at most a generous while, so a fault fails instead of hanging)
    // until the received text holds `needle`.
    bool wait_for_text(const std::string &needle)
    {
        std::unique_lock lock(mutex_);
        // The predicate also returns once the stream has ended, so a closed stream does not cost
        // the full 20 seconds. The second `find` then tells a real match apart from an end or a
        // timeout.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return text_.find(needle) != std::string::npos || ended_;
        }) && text_.find(needle) != std::string::npos;
    }
    bool wait_for_end()
    {
        std::unique_lock lock(mutex_);
        // Returns false if the stream is still open after 20 seconds.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ended_; });
    }
    int status()
    {
        std::unique_lock lock(mutex_);
        // Returns 0 if no headers and no failure came within 20 seconds.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return status_ != 0; });
        return status_;
    }
    std::string text()
    {
        // Returns a copy taken under the lock, because the reader thread keeps appending.
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    // Guards `text_`, `status_`, `ended_` and `stop_`. `changed_` is notified after every change
    // to them.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    int status_ = 0;
    bool ended_ = false;
    bool stop_ = false;
    httplib::Client client_;
    std::thread thread_;
};

// Sends an admin request authorized with the backend's own admin token.
Reply admin(LocalBackend &backend, const std::string &path, const nlohmann::json &body)
{
    return backend.post_json(path, body, backend.context().admin_token);
}

// The JSON of the first "inbox" event in a stream's text.
nlohmann::json first_inbox_event(const std::string &text)
{
    const auto event = text.find("event: inbox\ndata: ");
    if (event == std::string::npos)
        return {};
    const auto start = event + std::string_view("event: inbox\ndata: ").size();
    return nlohmann::json::parse(text.substr(start, text.find('\n', start) - start), nullptr, false);
}

TEST(InboxStream, DeliversAPushWhileOtherRequestsAreAnswered)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    // More open streams than a default server pool has threads.
    std::vector<std::unique_ptr<StreamReader>> streams;
    for (int i = 0; i < 12; ++i)
        streams.push_back(std::make_unique<StreamReader>(backend.url(), token));
    for (auto &s : streams)
        ASSERT_TRUE(s->wait_for_text(": connected"));
    EXPECT_EQ(streams.front()->status(), 200);

    // Both requests must be answered while all twelve streams are still open.
    EXPECT_EQ(backend.get("/ready").status, 200);
    EXPECT_EQ(backend.get("/api/desktop/history", token).status, 200);

    const Reply pushed = admin(backend, "/admin/push", {{"text", "Buy milk"}, {"device", "Pixel"}, {"lang", "en"}});
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    // The push reports how many open streams it reached: all twelve.
    EXPECT_EQ(pushed.json["streams"], 12);
    for (auto &s : streams)
        ASSERT_TRUE(s->wait_for_text("event: inbox"));

    const nlohmann::json event = first_inbox_event(streams.front()->text());
    EXPECT_EQ(event["type"], "inbox.push");
    EXPECT_EQ(event["text"], "Buy milk");
    EXPECT_EQ(event["metadata"]["source_device"], "Pixel");
    EXPECT_EQ(event["metadata"]["lang"], "en");
    EXPECT_TRUE(event["metadata"]["received_at"].is_string());

    // The pushed dictation is in History too.
    const Reply history = backend.get("/api/desktop/history", token);
    ASSERT_EQ(history.json["items"].size(), 1u);
    EXPECT_EQ(history.json["items"][0]["text"], "Buy milk");
    // Destroying each reader stops and joins its thread while the backend is still serving.
    streams.clear();
}

TEST(InboxStream, PushesReachOnlyTheirUser)
{
    LocalBackend backend;
    const std::string ada = backend.sign_in("ada@example.com");
    const std::string bob = backend.sign_in("bob@example.com");
    StreamReader ada_stream(backend.url(), ada);
    StreamReader bob_stream(backend.url(), bob);
    ASSERT_TRUE(ada_stream.wait_for_text(": connected"));
    ASSERT_TRUE(bob_stream.wait_for_text(": connected"));

    // Pushes are sent to a user by email, and each stream must get only its own user's text.
    ASSERT_EQ(admin(backend, "/admin/push", {{"text", "for bob"}, {"email", "bob@example.com"}}).status, 200);
    ASSERT_EQ(admin(backend, "/admin/push", {{"text", "for ada"}, {"email", "ada@example.com"}}).status, 200);
    ASSERT_TRUE(ada_stream.wait_for_text("for ada"));
    ASSERT_TRUE(bob_stream.wait_for_text("for bob"));
    EXPECT_EQ(ada_stream.text().find("for bob"), std::string::npos);
    EXPECT_EQ(bob_stream.text().find("for ada"), std::string::npos);
}

TEST(InboxStream, StreamLimitAndRevokedSessions)
{
    // Only two streams are allowed, and a 50 ms heartbeat makes a heartbeat line arrive quickly.
    LocalBackend backend({.max_inbox_streams = 2, .heartbeat_interval = std::chrono::milliseconds(50)});
    const std::string token = backend.sign_in("ada@example.com");
    StreamReader first(backend.url(), token);
    StreamReader second(backend.url(), token);
    ASSERT_TRUE(first.wait_for_text(": connected"));
    ASSERT_TRUE(second.wait_for_text(": connected"));
    // A third stream is refused with 503 at once, so this plain `get` returns instead of blocking.
    EXPECT_EQ(backend.get("/api/desktop/inbox/stream?token=" + token).status, 503);

    // Heartbeats keep an idle stream alive, notice the revoked session and
    // end both streams.
    ASSERT_TRUE(first.wait_for_text(": heartbeat"));
    // Revoking the session that opened both streams must end both of them.
    ASSERT_EQ(backend.post_json("/api/auth/session/revoke", nlohmann::json::object(), token).status, 200);
    EXPECT_TRUE(first.wait_for_end());
    EXPECT_TRUE(second.wait_for_end());
}

TEST(AdminApi, NeedsTheAdminTokenAndATarget)
{
    LocalBackend backend;
    // Both a missing admin token and a wrong one are rejected.
    EXPECT_EQ(backend.post_json("/admin/push", {{"text", "hi"}}).status, 401);
    EXPECT_EQ(backend.post_json("/admin/push", {{"text", "hi"}}, "wrong").status, 401);
    EXPECT_EQ(admin(backend, "/admin/push", {{"text", "hi"}}).status, 404);  // nobody signed in yet
    backend.sign_in("ada@example.com");
    // Text made only of blanks is rejected.
    EXPECT_EQ(admin(backend, "/admin/push", {{"text", "  "}}).status, 422);
    EXPECT_EQ(admin(backend, "/admin/push", {{"text", "hi"}, {"email", "nobody@example.com"}}).status, 404);
    // Without an email, the push goes to ada, the only user who has signed in.
    EXPECT_EQ(admin(backend, "/admin/push", {{"text", "hi"}}).json["user"], "ada@example.com");
}

TEST(TelegramApi, CodeLinkStatusAndUnlink)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    EXPECT_EQ(backend.get("/api/telegram/link/status", token).json, (nlohmann::json{{"linked", false}}));

    const Reply code = backend.post_json("/api/telegram/link/code", nlohmann::json::object(), token);
    ASSERT_EQ(code.status, 200);
    // The code is valid for 10 minutes. The one-minute gap in the expiry test below relies on
    // this.
    EXPECT_EQ(code.json["ttl_minutes"], 10);
    EXPECT_TRUE(code.json["expires_at"].is_string());
    const std::string text = code.json["code"];
    EXPECT_EQ(text.size(), 8u);

    std::string lower = text;
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The code is accepted in lower case, so matching ignores case.
    ASSERT_EQ(admin(backend, "/admin/telegram-link", {{"code", lower}, {"username", "@ada_tg"}}).status, 200);
    // A code can be used only once.
    EXPECT_EQ(admin(backend, "/admin/telegram-link", {{"code", text}}).status, 404);  // used up

    Reply status = backend.get("/api/telegram/link/status", token);
    EXPECT_EQ(status.json["linked"], true);
    // The stored username comes back without the leading "@".
    EXPECT_EQ(status.json["tg_username"], "ada_tg");
    EXPECT_TRUE(status.json["linked_at"].is_string());
    EXPECT_FALSE(status.json.contains("last_used_at"));
    ASSERT_EQ(admin(backend, "/admin/push", {{"text", "from the bot"}}).status, 200);
    // A push made while linked sets `last_used_at`.
    EXPECT_TRUE(backend.get("/api/telegram/link/status", token).json["last_used_at"].is_string());

    // Unlinking reports whether a link existed, so a second unlink gives false.
    EXPECT_EQ(backend.del("/api/telegram/link", token).json, (nlohmann::json{{"was_linked", true}}));
    EXPECT_EQ(backend.del("/api/telegram/link", token).json, (nlohmann::json{{"was_linked", false}}));
    EXPECT_EQ(backend.get("/api/telegram/link/status", token).json["linked"], false);
}

TEST(TelegramApi, CodesExpireAndNewCodesReplaceOld)
{
    LocalBackend backend;
    const std::string token = backend.sign_in("ada@example.com");
    const std::string old_code = backend.post_json("/api/telegram/link/code", {}, token).json["code"];
    const std::string new_code = backend.post_json("/api/telegram/link/code", {}, token).json["code"];
    // Asking for a new code makes the earlier one unusable.
    EXPECT_EQ(admin(backend, "/admin/telegram-link", {{"code", old_code}}).status, 404);
    backend.advance_clock(std::chrono::minutes(11));
    // 11 minutes is past the 10-minute lifetime, so even the newest code has expired.
    EXPECT_EQ(admin(backend, "/admin/telegram-link", {{"code", new_code}}).status, 404);
    EXPECT_EQ(backend.get("/api/telegram/link/status", token).json["linked"], false);
}

}  // namespace
}  // namespace orvik::backend::testing
