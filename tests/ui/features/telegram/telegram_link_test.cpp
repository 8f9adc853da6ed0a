// The steps of the Telegram link against a real local backend, with the
// polling timer moved by hand: checking, the code and the wait for the
// bot, unlinking, and answers that arrive after the link moved on.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/support/manual_timers.h"
#include "tests/ui/support/scripted_service.h"
#include "ui/features/inbox/telegram_link.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <functional>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::ManualTimers;
using orvik::test::ScriptedService;
using orvik::test::spin_until;
using State = TelegramLinkState;

namespace {

// Holds a TelegramLink whose timers are manual, so polling moves only when a test calls advance,
// and records the states it passes through.
struct LinkRig {
    QNetworkAccessManager network;
    ManualTimers timers;
    // Held by a unique_ptr so a test can destroy the link while one of its requests is still
    // pending.
    std::unique_ptr<TelegramLink> link = std::make_unique<TelegramLink>(network, timers.factory());
    // Answers the network brought so far; a step has used its answer by the
    // time this counts it.
    int answered = 0;
    QList<State> states;

    LinkRig()
    {
        // Counts every finished reply on the manager, including those the link drops, so a test
        // can wait for an answer that changes nothing.
        QObject::connect(&network, &QNetworkAccessManager::finished, [this] { ++answered; });
        QObject::connect(link.get(), &TelegramLink::changed, [this] {
            // Only a change of state is recorded, so a changed signal that leaves the state as it
            // was adds nothing, and states lists transitions.
            if (states.isEmpty() || states.last() != link->state())
                states << link->state();
        });
    }
    bool reach(State state)
    {
        // Returns spin_until's result, so callers ASSERT on it rather than assume the state came.
        return spin_until([&] { return link->state() == state; });
    }
    bool answers(int count)
    {
        // Matches the count exactly: once a third reply has come in, waiting for 2 would not
        // succeed.
        return spin_until([&] { return answered == count; });
    }
};

// Confirms a code the way the bot does, with a default username, and returns the HTTP status.
int confirm(LocalBackend &backend, const QString &code, const std::string &username = "ada_tg")
{
    return backend
        .post_json("/admin/telegram-link", {{"code", code.toStdString()}, {"username", username}},
                   backend.context().admin_token)
        .status;
}

// With an empty session, check and link leave the link Unlinked; the single call recorded later
// shows no request went out before the token.
TEST(TelegramLink, WithoutASessionIsUnlinkedAndAsksNothing)
{
    ScriptedService service;
    service.answer("GET /api/telegram/link/status", 200, R"({"linked": false})");
    LinkRig rig;
    rig.link->setSession(service.url(), QString());
    rig.link->check();
    EXPECT_EQ(rig.link->state(), State::Unlinked);
    EXPECT_FALSE(rig.link->signedIn());
    rig.link->link();  // nothing to link with
    EXPECT_EQ(rig.link->state(), State::Unlinked);

    // setSession reports a change: " tok " sets a new session, and "tok" is the same once trimmed,
    // so the second call returns false.
    EXPECT_TRUE(rig.link->setSession(service.url(), QStringLiteral(" tok ")));
    EXPECT_FALSE(rig.link->setSession(service.url(), QStringLiteral("tok")));
    rig.link->check();
    // check moves to Loading at once and to Unlinked when its one answer arrives.
    EXPECT_EQ(rig.link->state(), State::Loading);
    ASSERT_TRUE(rig.answers(1));
    EXPECT_EQ(rig.link->state(), State::Unlinked);
    // The one call is the one made with the token.
    EXPECT_EQ(service.calls(), QStringList{QStringLiteral("GET /api/telegram/link/status Bearer tok")});
}

TEST(TelegramLink, AsksForTheLinkEveryThreeSecondsForTenMinutesAfterTheCodeShowed)
{
    // Times count from when the code showed; the link asks every 3000 ms until ten minutes have
    // passed.
    const struct {
        qint64 confirmedAfterMs;  // from when the code showed
        bool linked;
    } cases[] = {{3000, true}, {597'000, true}, {600'000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.confirmedAfterMs);
        LocalBackend backend;
        LinkRig rig;
        rig.link->setSession(QString::fromStdString(backend.url()),
                             QString::fromStdString(backend.sign_in("ada@example.com")));
        rig.link->check();
        ASSERT_TRUE(rig.reach(State::Unlinked));
        rig.link->link();
        EXPECT_EQ(rig.link->state(), State::Minting);
        ASSERT_TRUE(rig.reach(State::CodeVisible));
        EXPECT_TRUE(rig.link->polling());
        const QString code = rig.link->code().code;
        EXPECT_FALSE(code.isEmpty());
        EXPECT_EQ(rig.link->code().ttlMinutes, 10);
        // Two replies so far: the status check and the code.
        ASSERT_TRUE(rig.answers(2));

        // A large advance fires the timer once, because the next ask is scheduled only after the
        // previous answer; after it, the next ask is due 3000 ms later.
        if (c.confirmedAfterMs > 3000) {
            // Not linked yet when asked; the next ask comes after the answer.
            rig.timers.advance(c.confirmedAfterMs - 3000);
            ASSERT_TRUE(rig.answers(3));
            EXPECT_EQ(rig.link->state(), State::CodeVisible);
        }
        ASSERT_EQ(confirm(backend, code), 200);
        // The last ask falls at confirmedAfterMs: at 597000 it is inside the ten minutes and sees
        // the link, while at 600000 the window has run out and the code stays shown.
        rig.timers.advance(3000);
        if (c.linked) {
            ASSERT_TRUE(rig.reach(State::Linked));
            EXPECT_EQ(rig.link->status().username, QStringLiteral("ada_tg"));
            EXPECT_FALSE(rig.link->status().linkedAt.isEmpty());
        } else {
            EXPECT_EQ(rig.link->state(), State::CodeVisible);
            EXPECT_EQ(rig.link->code().code, code);
        }
        // In both outcomes polling has stopped and no timer is left running.
        EXPECT_FALSE(rig.link->polling());
        EXPECT_EQ(rig.timers.running(), 0);
    }
}

// Scripted answers for one route are used in order: unlinked for the check, 502 for the first ask,
// linked for the second.
TEST(TelegramLink, AFailedAskIsIgnoredAndTheNextOneLinks)
{
    ScriptedService service;
    service.answer("GET /api/telegram/link/status", 200, R"({"linked": false})");
    service.answer("GET /api/telegram/link/status", 502, "upstream down");
    service.answer("GET /api/telegram/link/status", 200,
                   R"({"linked": true, "tg_username": "ada", "linked_at": "2026-12-16T08:00:00Z"})");
    service.answer("POST /api/telegram/link/code", 200, R"({"code": "K7", "expires_at": "2026-12-16T08:10:00Z"})");
    LinkRig rig;
    rig.link->setSession(service.url(), QStringLiteral("tok"));
    rig.link->check();
    ASSERT_TRUE(rig.reach(State::Unlinked));
    rig.link->link();
    ASSERT_TRUE(rig.reach(State::CodeVisible));
    rig.timers.advance(3000);
    // The 502 is the third reply; it leaves the code shown and polling on.
    ASSERT_TRUE(rig.answers(3));
    EXPECT_EQ(rig.link->state(), State::CodeVisible);
    EXPECT_TRUE(rig.link->polling());
    rig.timers.advance(3000);
    ASSERT_TRUE(rig.reach(State::Linked));
    // No Error appears in the recorded states, so the failed ask never surfaced.
    EXPECT_EQ(rig.states,
              (QList<State>{State::Loading, State::Unlinked, State::Minting, State::CodeVisible, State::Linked}));
}

TEST(TelegramLink, EachFailedStepShowsItsFailureAndTryAgainChecksAfresh)
{
    const struct {
        const char *fails;  // the call that fails once
        State from;         // where the failing step starts
        TelegramLinkFailure failure;
    } cases[] = {
        {"GET /api/telegram/link/status", State::Loading, TelegramLinkFailure::LoadStatus},
        {"POST /api/telegram/link/code", State::Unlinked, TelegramLinkFailure::GenerateCode},
        {"DELETE /api/telegram/link", State::Linked, TelegramLinkFailure::Unlink},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fails);
        ScriptedService service;
        // The status answer depends on where the failing step starts, linked for the unlink case
        // and unlinked otherwise.
        const std::string status = c.from == State::Linked ? R"({"linked": true, "linked_at": "2026-12-16T08:00:00Z"})"
                                                           : R"({"linked": false})";
        // For the status case the 500 is queued before the good status, so the first check fails
        // and the retry gets the good one; for the others the good status comes first.
        if (c.from == State::Loading)
            service.answer(c.fails, 500, R"({"error": "boom"})");
        service.answer("GET /api/telegram/link/status", 200, status);
        if (c.from != State::Loading)
            service.answer(c.fails, 500, R"({"error": "boom"})");
        LinkRig rig;
        rig.link->setSession(service.url(), QStringLiteral("tok"));
        rig.link->check();
        if (c.from == State::Unlinked) {
            ASSERT_TRUE(rig.reach(State::Unlinked));
            rig.link->link();
        } else if (c.from == State::Linked) {
            ASSERT_TRUE(rig.reach(State::Linked));
            rig.link->unlink();
            EXPECT_TRUE(rig.link->busy());
            // During unlink busy is set, and the state stays Linked until the reply.
            EXPECT_EQ(rig.link->state(), State::Linked);  // shown until the service answers
        }
        ASSERT_TRUE(rig.reach(State::Error));
        EXPECT_EQ(rig.link->failure(), c.failure);

        // retry clears the failure and starts a fresh check, which lands on the same state the
        // first good check gave.
        rig.link->retry();
        EXPECT_EQ(rig.link->state(), State::Loading);
        EXPECT_EQ(rig.link->failure(), TelegramLinkFailure::None);
        ASSERT_TRUE(rig.reach(c.from == State::Linked ? State::Linked : State::Unlinked));
    }
}

TEST(TelegramLink, AnAnswerThatComesAfterTheLinkMovedOnIsDropped)
{
    const std::string linked = R"({"linked": true, "linked_at": "2026-12-16T08:00:00Z"})";
    const std::string unlinked = R"({"linked": false})";
    const struct {
        const char *name;
        // Starts the step whose answer is held back, then moves on.
        std::function<void(TelegramLink &, const QString &url)> moveOn;
    } cases[] = {
        {"another session",
         [](TelegramLink &link, const QString &url) {
             link.setSession(url, QStringLiteral("bob"));
             link.check();
         }},
        {"another base URL",
         [](TelegramLink &link, const QString &url) {
             link.setSession(url + QStringLiteral("/"), QStringLiteral("ada"));
             link.check();
         }},
        {"a newer check", [](TelegramLink &link, const QString &) { link.retry(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedService service;
        // The linked answer is held back until release(), and the unlinked one answers the newer
        // check at once.
        service.answer("GET /api/telegram/link/status", 200, linked, true);
        service.answer("GET /api/telegram/link/status", 200, unlinked);
        LinkRig rig;
        rig.link->setSession(service.url(), QStringLiteral("ada"));
        rig.link->check();
        // Waits until the held request has reached the service, so it is truly in flight before
        // the link moves on.
        ASSERT_TRUE(spin_until([&] { return service.calls().size() == 1; }));
        c.moveOn(*rig.link, service.url());
        ASSERT_TRUE(rig.answers(1));
        // The newer check's unlinked answer arrives first, as reply 1.
        EXPECT_EQ(rig.link->state(), State::Unlinked);
        service.release();
        ASSERT_TRUE(rig.answers(2));
        // The held linked answer arrives second and is dropped, leaving the state Unlinked.
        EXPECT_EQ(rig.link->state(), State::Unlinked);
    }

    // A code that comes after the session changed is not shown, nor asked about.
    ScriptedService service;
    service.answer("GET /api/telegram/link/status", 200, unlinked);
    // The code answer is held while the check for the new session is answered.
    service.answer("POST /api/telegram/link/code", 200, R"({"code": "K7", "expires_at": "2026-12-16T08:10:00Z"})",
                   true);
    LinkRig rig;
    rig.link->setSession(service.url(), QStringLiteral("ada"));
    rig.link->check();
    ASSERT_TRUE(rig.reach(State::Unlinked));
    rig.link->link();
    ASSERT_TRUE(spin_until([&] { return service.calls().size() == 2; }));
    rig.link->setSession(service.url(), QStringLiteral("bob"));
    rig.link->check();
    // Two replies so far, the first status and the new session's status; the held code reply will
    // be the third.
    ASSERT_TRUE(rig.answers(2));
    service.release();
    ASSERT_TRUE(rig.answers(3));
    // The late code is not shown, and it starts no polling timer.
    EXPECT_EQ(rig.link->state(), State::Unlinked);
    EXPECT_FALSE(rig.link->polling());
    EXPECT_EQ(rig.timers.running(), 0);

    // Nor one that comes after the link is gone.
    ScriptedService late;
    // The rig's manager is reused, so its reply count goes on from 3.
    late.answer("GET /api/telegram/link/status", 200, linked, true);
    rig.link->setSession(late.url(), QStringLiteral("ada"));
    rig.link->check();
    ASSERT_TRUE(spin_until([&] { return late.calls().size() == 1; }));
    // The link is destroyed while its request is pending; the reply still finishes on the shared
    // manager and counts as the fourth.
    rig.link.reset();
    late.release();
    ASSERT_TRUE(rig.answers(4));
}

TEST(TelegramLink, LeavingTheCodeStopsAsking)
{
    ScriptedService service;
    service.answer("GET /api/telegram/link/status", 200, R"({"linked": false})");
    service.answer("POST /api/telegram/link/code", 200, R"({"code": "K7", "expires_at": "2026-12-16T08:10:00Z"})");
    LinkRig rig;
    rig.link->setSession(service.url(), QStringLiteral("tok"));
    rig.link->check();
    ASSERT_TRUE(rig.reach(State::Unlinked));
    rig.link->link();
    ASSERT_TRUE(rig.reach(State::CodeVisible));
    // One timer runs while the code is shown, the polling timer.
    EXPECT_EQ(rig.timers.running(), 1);
    // Checking again while a code is shown stops polling and its timer at once, then the new check
    // lands on Unlinked.
    rig.link->check();  // the panel showed again
    EXPECT_FALSE(rig.link->polling());
    EXPECT_EQ(rig.timers.running(), 0);
    ASSERT_TRUE(rig.reach(State::Unlinked));
}

}  // namespace
