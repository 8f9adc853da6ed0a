// The History calls against a real local backend over loopback, and the
// rules for what the client sends and accepts.

#include "tests/backend/backend_fixture.h"
#include "tests/support/qt_printers.h"
#include "ui/features/history/history_client.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <limits>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;

namespace {

// Each test gets its own local backend, a session token for one account signed in on it, and a
// client aimed at that backend's URL. The members must stay in this order because `token` and
// `client` are initialized from `backend`, which is declared before them.
struct HistoryRig {
    LocalBackend backend;
    std::string token = backend.sign_in("ada@example.com");
    QNetworkAccessManager network;
    HistoryClient client{network, QString::fromStdString(backend.url())};

    // Adds `count` dictations, oldest first, with texts "item 0", "item 1", …
    void add(int count, const std::string &language = "en")
    {
        // Dictations go straight into the backend's history store under the signed-in user's id,
        // not through the client. The tests therefore see only what the client reads back.
        const std::string user = backend.context().accounts.find_user("ada@example.com")->id;
        for (int i = 0; i < count; ++i)
            backend.context().history.add(user, "job-" + std::to_string(i), "item " + std::to_string(i), "clean",
                                          "desktop", language);
    }
    // The backend hands out the token as a std::string, while every client call takes a QString.
    QString session() const { return QString::fromStdString(token); }
};

// 123 items walked at the client's page size (the check below caps it at 50) take three pages of
// 50, 50 and 23. The last page's empty cursor ends the loop. Newest first means the last item
// added, "item 122", comes first and "item 0" comes last.
TEST(HistoryClient, WalksEveryPageWithTheCursorNewestFirst)
{
    HistoryRig rig;
    rig.add(123);
    QStringList texts;
    QString cursor;
    int pages = 0;
    do {
        // An empty cursor on the first pass asks for the newest page. Each later pass sends back
        // the cursor the previous page returned.
        const auto page = QCoro::waitFor(rig.client.listHistory(rig.session(), HistoryClient::kPageSize, cursor));
        ASSERT_TRUE(page) << qPrintable(page.error());
        EXPECT_LE(page->items.size(), 50);
        for (const HistoryItem &item : page->items)
            texts.append(item.text);
        cursor = page->nextCursor;
        // A cursor that never empties fails the test here instead of hanging it.
        ASSERT_LT(++pages, 10);
    } while (!cursor.isEmpty());
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(texts.size(), 123);
    EXPECT_EQ(texts.first(), QStringLiteral("item 122"));
    EXPECT_EQ(texts.last(), QStringLiteral("item 0"));
}

TEST(HistoryClient, DeletesOneAndClearsTheRestOnTheService)
{
    HistoryRig rig;
    rig.add(3);
    // Three items listed newest first, so index 1 is "item 1", the middle one.
    auto page = QCoro::waitFor(rig.client.listHistory(rig.session(), 50));
    ASSERT_TRUE(page);
    const QString middle = page->items.at(1).id;
    // The id is padded with spaces. The delete succeeds only if the client trims them before the
    // id reaches the request path.
    ASSERT_TRUE(QCoro::waitFor(rig.client.deleteHistoryItem(rig.session(), QStringLiteral("  ") + middle + u' ')));
    page = QCoro::waitFor(rig.client.listHistory(rig.session(), 50));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 2);
    EXPECT_NE(page->items.at(0).id, middle);
    EXPECT_NE(page->items.at(1).id, middle);

    // An id that is no longer there is the service's 404, named as a failed delete.
    const auto again = QCoro::waitFor(rig.client.deleteHistoryItem(rig.session(), middle));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), QStringLiteral("History delete failed (404)"));

    // Clearing returns the count the service reports, 2 after the one delete above.
    const auto cleared = QCoro::waitFor(rig.client.clearHistory(rig.session()));
    ASSERT_TRUE(cleared) << qPrintable(cleared.error());
    EXPECT_EQ(*cleared, 2);
    // Checked through the backend directly, so the result does not depend on the client's own
    // reading.
    EXPECT_TRUE(rig.backend.get("/api/desktop/history", rig.token).json["items"].empty());
}

// Each id below would change the route or add a query if it were pasted into the URL raw. Sent as
// a single encoded segment, it names no item, so the service answers 404.
TEST(HistoryClient, AnIdIsOnePathSegmentWhateverItHolds)
{
    // An id of "../" or "x?y" must not reach another route or add a query.
    HistoryRig rig;
    rig.add(1);
    for (const QString &id : {QStringLiteral("../history"), QStringLiteral("x?limit=1"), QStringLiteral("a/b")}) {
        const auto deleted = QCoro::waitFor(rig.client.deleteHistoryItem(rig.session(), id));
        ASSERT_FALSE(deleted) << qPrintable(id);
        EXPECT_EQ(deleted.error(), QStringLiteral("History delete failed (404)")) << qPrintable(id);
    }
    // The one real item survives, so none of the odd ids reached the clear route or another item.
    EXPECT_EQ(rig.backend.get("/api/desktop/history", rig.token).json["items"].size(), 1u);
}

// Each bad field is refused with a fixed message before any request is made. The blank-token and
// blank-id cases use a well-formed URL, so only the field under test is wrong.
TEST(HistoryClient, RefusesBlankFieldsAndBadAddressesBeforeSending)
{
    QNetworkAccessManager network;
    const struct {
        const char *name;
        QString backendUrl, token, id;
        QString error;
    } cases[] = {
        {"blank base URL", QStringLiteral("  "), QStringLiteral("t"), QStringLiteral("1"),
         QStringLiteral("backendUrl must be a non-empty string")},
        {"not http", QStringLiteral("ftp://example.com"), QStringLiteral("t"), QStringLiteral("1"),
         QStringLiteral("backendUrl must be an absolute http(s) URL")},
        {"credentials", QStringLiteral("https://ana:pw@example.com"), QStringLiteral("t"), QStringLiteral("1"),
         QStringLiteral("backendUrl must be an absolute http(s) URL without credentials")},
        {"blank token", QStringLiteral("http://127.0.0.1:9"), QStringLiteral(" "), QStringLiteral("1"),
         QStringLiteral("sessionToken must be a non-empty string")},
        {"blank id", QStringLiteral("http://127.0.0.1:9"), QStringLiteral("t"), QStringLiteral("  "),
         QStringLiteral("historyId must be a non-empty string")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, because the base URL is fixed when the client is built.
        HistoryClient client(network, c.backendUrl);
        const auto deleted = QCoro::waitFor(client.deleteHistoryItem(c.token, c.id));
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.error(), c.error);
    }
}

// historyLimit truncates toward zero and clamps to 1..100. For example, 2.9 becomes 2, 500 becomes
// 100, and both 0 and -3 become 1. NaN and infinity are not clamped; they fall back to 50.
TEST(HistoryClient, AsksForAWholeLimitWithinOneToAHundred)
{
    const struct {
        double asked;
        int sent;
    } cases[] = {{0, 1},
                 {500, 100},
                 {2.9, 2},
                 {-3, 1},
                 {50, 50},
                 {std::numeric_limits<double>::quiet_NaN(), 50},
                 {std::numeric_limits<double>::infinity(), 50}};
    for (const auto &c : cases)
        EXPECT_EQ(historyLimit(c.asked), c.sent) << c.asked;

    // The service sees the limit and no blank cursor.
    HistoryRig rig;
    rig.add(5);
    // 2.9 is sent as 2, so two of the five items come back with a cursor to the other three. The
    // blank cursor "   " is sent as none, so this is the first page.
    const auto page = QCoro::waitFor(rig.client.listHistory(rig.session(), 2.9, QStringLiteral("   ")));
    ASSERT_TRUE(page) << qPrintable(page.error());
    EXPECT_EQ(page->items.size(), 2);
    EXPECT_FALSE(page->nextCursor.isEmpty());
}

// readHistoryPage parses a body with no network. Any bad item fails the whole page; in the
// blank-text case the first item is valid, yet no partial page comes back.
TEST(HistoryClient, AMalformedPageFailsAsAWhole)
{
    // A complete valid item, reused as the good first entry in one case below.
    const QByteArray good = R"({"id":"1","job_id":"j","text":"hi","mode":"clean","source":"desktop","created_at":"t"})";
    const struct {
        const char *name;
        QByteArray body;
        QString error;
    } cases[] = {
        {"not an object", "[]", QStringLiteral("history response must be an object")},
        {"not JSON", "<html>", QStringLiteral("history response must be an object")},
        {"no items", "{}", QStringLiteral("history items must be an array")},
        {"a blank text in the second item",
         R"({"items":[)" + good +
             R"(,{"id":"2","job_id":"j","text":"  ","mode":"clean","source":"d","created_at":"t"}]})",
         QStringLiteral("history item text must be a non-empty string")},
        {"an item that is not an object", R"({"items":[7]})",
         QStringLiteral("history item id must be a non-empty string")},
        {"a numeric created_at",
         R"({"items":[{"id":"1","job_id":"j","text":"hi","mode":"clean","source":"d","created_at":5}]})",
         QStringLiteral("history item created_at must be a non-empty string")},
    };
    // An item that is not an object reports its id as the failing field. A body that is not JSON
    // gets the same error as a JSON array.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = readHistoryPage(c.body);
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error(), c.error);
    }

    // Fields are trimmed; a missing or blank language reads as "auto"; a blank cursor is none.
    const auto page = readHistoryPage(
        R"({"items":[{"id":" 1 ","job_id":"j","text":" hi ","mode":"clean","source":"d","created_at":"t","input_language":" "}],"next_cursor":"  "})");
    // Trimming runs before the emptiness checks: " 1 " becomes "1" and " hi " becomes "hi". The
    // blank language becomes "auto".
    ASSERT_TRUE(page);
    EXPECT_EQ(page->items.at(0).id, QStringLiteral("1"));
    EXPECT_EQ(page->items.at(0).text, QStringLiteral("hi"));
    EXPECT_EQ(page->items.at(0).language, QStringLiteral("auto"));
    EXPECT_TRUE(page->nextCursor.isEmpty());
}

// readHistoryClear accepts only a boolean true for ok and a non-negative whole number for deleted.
// A string "true", -1, 1.5 and "3" all fail, while 0 deleted is a valid answer.
TEST(HistoryClient, ReadsTheClearAnswerStrictly)
{
    const struct {
        QByteArray body;
        std::expected<int, QString> result;
    } cases[] = {
        {R"({"ok":true,"deleted":3})", 3},
        {R"({"ok":true,"deleted":0})", 0},
        {"[]", std::unexpected(QStringLiteral("history clear response must be an object"))},
        {R"({"ok":"true","deleted":3})", std::unexpected(QStringLiteral("history clear ok must be true"))},
        {R"({"ok":true,"deleted":-1})",
         std::unexpected(QStringLiteral("history clear deleted count must be a non-negative integer"))},
        {R"({"ok":true,"deleted":1.5})",
         std::unexpected(QStringLiteral("history clear deleted count must be a non-negative integer"))},
        {R"({"ok":true,"deleted":"3"})",
         std::unexpected(QStringLiteral("history clear deleted count must be a non-negative integer"))},
    };
    // The std::expected values are compared whole, so a success must carry the same count and a
    // failure the exact same text.
    for (const auto &c : cases)
        EXPECT_EQ(readHistoryClear(c.body), c.result) << c.body.constData();
}

}  // namespace
