// The Telegram link calls against a real local backend over loopback, and
// against a scripted service for answers the backend never gives.

#include "tests/backend/backend_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/support/scripted_service.h"
#include "ui/features/inbox/telegram_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::ScriptedService;

namespace {

struct TelegramRig {
    LocalBackend backend;
    std::string token = backend.sign_in("ada@example.com");
    QNetworkAccessManager network;
    TelegramClient client{network, QString::fromStdString(backend.url())};

    QString session() const { return QString::fromStdString(token); }
    // The bot's confirmation, as `orvik-backend telegram-link CODE` sends it.
    int confirm(const QString &code, const std::string &username = {})
    {
        nlohmann::json body{{"code", code.toStdString()}};
        if (!username.empty())
            body["username"] = username;
        return backend.post_json("/admin/telegram-link", body, backend.context().admin_token).status;
    }
};

// Runs the whole link cycle on one real backend and session: status, code, bot confirmation, first
// use, then unlinking twice.
TEST(TelegramClient, LinksWithTheCodeTheBotConfirmsAndUnlinks)
{
    TelegramRig rig;
    // Before any code is asked for, the status equals a default TelegramLinkStatus, which is the
    // not-linked value.
    const auto before = QCoro::waitFor(rig.client.linkStatus(rig.session()));
    ASSERT_TRUE(before) << qPrintable(before.error());
    EXPECT_EQ(*before, TelegramLinkStatus{});

    // The time is taken before the request so the expiry can be measured from it; a ten-minute ttl
    // gives about 600 seconds, and the 5-second tolerance covers the round trip and rounding to
    // whole seconds.
    const QDateTime asked = QDateTime::currentDateTimeUtc();
    const auto code = QCoro::waitFor(rig.client.requestLinkCode(rig.session()));
    ASSERT_TRUE(code) << qPrintable(code.error());
    EXPECT_FALSE(code->code.isEmpty());
    EXPECT_EQ(code->ttlMinutes, 10);
    const QDateTime expires = QDateTime::fromString(code->expiresAt, Qt::ISODateWithMs);
    ASSERT_TRUE(expires.isValid()) << qPrintable(code->expiresAt);
    EXPECT_NEAR(asked.secsTo(expires), 600, 5);

    // The username goes to the bot call with a leading '@' and comes back from the status without
    // it.
    ASSERT_EQ(rig.confirm(code->code, "@ada_tg"), 200);
    const auto linked = QCoro::waitFor(rig.client.linkStatus(rig.session()));
    ASSERT_TRUE(linked) << qPrintable(linked.error());
    EXPECT_TRUE(linked->linked);
    EXPECT_EQ(linked->username, QStringLiteral("ada_tg"));
    EXPECT_TRUE(QDateTime::fromString(linked->linkedAt, Qt::ISODateWithMs).isValid()) << qPrintable(linked->linkedAt);
    // A link made through the bot counts as privacy accepted, so both timestamps come back equal.
    EXPECT_EQ(linked->privacyAcceptedAt, linked->linkedAt);
    // The link has not been used until a message goes through the bot.
    EXPECT_EQ(linked->lastUsedAt, std::nullopt);

    // A voice message through the bot marks the link as used.
    ASSERT_EQ(
        rig.backend.post_json("/admin/push", {{"text", "from the phone"}}, rig.backend.context().admin_token).status,
        200);
    // After the push, lastUsedAt must be present as well as a valid timestamp.
    const auto used = QCoro::waitFor(rig.client.linkStatus(rig.session()));
    ASSERT_TRUE(used && used->lastUsedAt);
    EXPECT_TRUE(QDateTime::fromString(*used->lastUsedAt, Qt::ISODateWithMs).isValid()) << qPrintable(*used->lastUsedAt);

    // unlink reports whether a link existed: true the first time, then false on a repeat, which is
    // still a success and not an error.
    const auto unlinked = QCoro::waitFor(rig.client.unlink(rig.session()));
    ASSERT_TRUE(unlinked) << qPrintable(unlinked.error());
    EXPECT_TRUE(*unlinked);
    const auto again = QCoro::waitFor(rig.client.unlink(rig.session()));
    ASSERT_TRUE(again) << qPrintable(again.error());
    EXPECT_FALSE(*again);
    const auto after = QCoro::waitFor(rig.client.linkStatus(rig.session()));
    ASSERT_TRUE(after) << qPrintable(after.error());
    // After unlinking, the status is back to the default it had before linking.
    EXPECT_EQ(*after, TelegramLinkStatus{});
}

// Points the rig's client at blank URLs, then at a padded version of the backend URL.
TEST(TelegramClient, NeedsABaseUrlAndTrimsTheOneGiven)
{
    TelegramRig rig;
    // A null string and a whitespace-only string are both treated as having no URL.
    for (const QString &blank : {QString(), QStringLiteral("  \t ")}) {
        rig.client.setBackendUrl(blank);
        const auto code = QCoro::waitFor(rig.client.requestLinkCode(rig.session()));
        const auto status = QCoro::waitFor(rig.client.linkStatus(rig.session()));
        const auto unlinked = QCoro::waitFor(rig.client.unlink(rig.session()));
        // Each of the three calls fails with the same message, whichever endpoint it targets.
        for (const auto &error : {code.error(), status.error(), unlinked.error()})
            EXPECT_EQ(error, QStringLiteral("backendUrl is required"));
    }
    // Spaces on both sides and trailing slashes are stripped, so this padded URL still reaches the
    // backend and the status call succeeds.
    rig.client.setBackendUrl(QStringLiteral("  ") + QString::fromStdString(rig.backend.url()) +
                             QStringLiteral("///  "));
    const auto status = QCoro::waitFor(rig.client.linkStatus(rig.session()));
    EXPECT_TRUE(status) << qPrintable(status.error());
}

// Checks how failures read, first with the backend's real 401, then with scripted 500 and 503
// answers.
TEST(TelegramClient, ARefusalNamesTheOperationTheStatusAndTheStartOfTheBody)
{
    TelegramRig rig;
    // The backend's own refusal of an unknown session.
    const QString refusal =
        QString::fromStdString(rig.backend.get("/api/telegram/link/status", "wrong").body).trimmed();
    // The body must not be empty, or the comparisons below would only check the prefix.
    ASSERT_FALSE(refusal.isEmpty());
    const QString wrong = QStringLiteral("wrong");
    // Message shape: the operation's name, "failed: HTTP", the status code, an em dash, then the
    // body trimmed of surrounding whitespace.
    EXPECT_EQ(QCoro::waitFor(rig.client.requestLinkCode(wrong)).error(),
              QStringLiteral("Telegram link code failed: HTTP 401 — ") + refusal);
    EXPECT_EQ(QCoro::waitFor(rig.client.linkStatus(wrong)).error(),
              QStringLiteral("Telegram link status failed: HTTP 401 — ") + refusal);
    EXPECT_EQ(QCoro::waitFor(rig.client.unlink(wrong)).error(),
              QStringLiteral("Telegram unlink failed: HTTP 401 — ") + refusal);

    // Long bodies are cut; an empty one adds nothing.
    ScriptedService service;
    // The body is 300 characters, 150 'a' then 150 'b'; the expected error keeps the first 200,
    // all the a's and 50 b's.
    const std::string longBody = std::string(150, 'a') + std::string(150, 'b');
    service.answer("GET /api/telegram/link/status", 500, longBody);
    // With an empty body the message ends at the status code, with no dash after it.
    service.answer("DELETE /api/telegram/link", 503, "");
    // A second client on the same network manager, pointed at the scripted service instead of the
    // backend.
    TelegramClient scripted(rig.network, service.url());
    EXPECT_EQ(QCoro::waitFor(scripted.linkStatus(rig.session())).error(),
              QStringLiteral("Telegram link status failed: HTTP 500 — ") + QString(150, u'a') + QString(50, u'b'));
    EXPECT_EQ(QCoro::waitFor(scripted.unlink(rig.session())).error(),
              QStringLiteral("Telegram unlink failed: HTTP 503"));
    // The token goes as a bearer token.
    EXPECT_EQ(service.calls(), (QStringList{QStringLiteral("GET /api/telegram/link/status Bearer ") + rig.session(),
                                            QStringLiteral("DELETE /api/telegram/link Bearer ") + rig.session()}));
}

// Uses only the scripted service: a padded code without ttl_minutes, and a linked status without
// linked_at.
TEST(TelegramClient, ReadsAnswersTheBackendNeverGives)
{
    ScriptedService service;
    QNetworkAccessManager network;
    TelegramClient client(network, service.url());
    // The code is trimmed and expires_at kept as sent; with no ttl_minutes the ttl defaults to 10.
    service.answer("POST /api/telegram/link/code", 200,
                   R"({"code": " AB12CD34 ", "expires_at": "2026-12-16T10:00:00Z"})");
    const auto code = QCoro::waitFor(client.requestLinkCode(QStringLiteral("t")));
    ASSERT_TRUE(code) << qPrintable(code.error());
    EXPECT_EQ(*code, (TelegramLinkCode{QStringLiteral("AB12CD34"), QStringLiteral("2026-12-16T10:00:00Z"), 10}));

    service.answer("GET /api/telegram/link/status", 200, R"({"linked": true, "tg_username": "ada"})");
    // A linked status without linked_at is rejected with the parser's message rather than read as
    // linked.
    EXPECT_EQ(QCoro::waitFor(client.linkStatus(QStringLiteral("t"))).error(),
              QStringLiteral("linked_at must be a non-empty string"));
}

TEST(TelegramClient, ReadsTheLinkCodeByItsRules)
{
    // Each case pairs a raw body with what readTelegramLinkCode must return, either a code or an
    // error message.
    const struct {
        const char *body;
        std::expected<TelegramLinkCode, QString> read;
    } cases[] = {
        {R"({"code": "K7", "expires_at": "2026-12-16T10:00:00Z", "ttl_minutes": 15})",
         TelegramLinkCode{"K7", "2026-12-16T10:00:00Z", 15}},
        {R"({"code": "K7", "expires_at": " soon ", "ttl_minutes": "15"})", TelegramLinkCode{"K7", "soon", 10}},
        {R"({"code": "K7", "expires_at": "soon", "ttl_minutes": null})", TelegramLinkCode{"K7", "soon", 10}},
        {R"({"code": "  ", "expires_at": "soon"})", std::unexpected(QStringLiteral("code must be a non-empty string"))},
        {R"({"code": 1234, "expires_at": "soon"})", std::unexpected(QStringLiteral("code must be a non-empty string"))},
        {R"({"code": "K7"})", std::unexpected(QStringLiteral("expires_at must be a non-empty string"))},
        {R"(["K7"])", std::unexpected(QStringLiteral("code must be a non-empty string"))},
    };
    // ttl_minutes is used only when it is a JSON number, while a string or null falls back to 10;
    // expires_at is trimmed, a blank or non-string code fails, and a body that is not an object
    // fails on code.
    for (const auto &c : cases)
        EXPECT_EQ(readTelegramLinkCode(QByteArray(c.body)), c.read) << c.body;
}

TEST(TelegramClient, ReadsTheLinkStatusByItsRules)
{
    // The timestamp the cases expect after trimming.
    const QString at = QStringLiteral("2026-12-16T08:00:00Z");
    // Anything but a JSON true for linked gives the default status, even with linked_at present;
    // once linked, blank optional strings become nullopt and padded ones are trimmed, while a
    // blank or missing linked_at is an error.
    const struct {
        const char *body;
        std::expected<TelegramLinkStatus, QString> read;
    } cases[] = {
        {R"({"linked": false, "linked_at": "2026-12-16T08:00:00Z"})", TelegramLinkStatus{}},
        {R"({"linked": "true", "linked_at": "2026-12-16T08:00:00Z"})", TelegramLinkStatus{}},
        {R"({"linked": 1})", TelegramLinkStatus{}},
        {R"({})", TelegramLinkStatus{}},
        {R"({"linked": true, "linked_at": " 2026-12-16T08:00:00Z "})",
         TelegramLinkStatus{true, std::nullopt, at, std::nullopt, std::nullopt}},
        {R"({"linked": true, "tg_username": "  ", "linked_at": "2026-12-16T08:00:00Z", "last_used_at": "",
             "privacy_accepted_at": "2026-12-16T08:00:00Z"})",
         TelegramLinkStatus{true, std::nullopt, at, std::nullopt, at}},
        {R"({"linked": true, "tg_username": " ada ", "linked_at": "2026-12-16T08:00:00Z",
             "last_used_at": "2026-12-16T09:00:00Z"})",
         TelegramLinkStatus{true, QStringLiteral("ada"), at, QStringLiteral("2026-12-16T09:00:00Z"), std::nullopt}},
        {R"({"linked": true, "linked_at": " "})",
         std::unexpected(QStringLiteral("linked_at must be a non-empty string"))},
        {R"({"linked": true, "tg_username": "ada"})",
         std::unexpected(QStringLiteral("linked_at must be a non-empty string"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readTelegramLinkStatus(QByteArray(c.body)), c.read) << c.body;

    // readTelegramUnlink gives true only for a JSON true in was_linked; a string value or an empty
    // body gives false rather than an error.
    for (const auto &[body, wasLinked] :
         {std::pair{R"({"was_linked": true})", true}, std::pair{R"({"was_linked": false})", false},
          std::pair{R"({"was_linked": "yes"})", false}, std::pair{"", false}})
        EXPECT_EQ(readTelegramUnlink(QByteArray(body)), wasLinked) << body;
}

}  // namespace
