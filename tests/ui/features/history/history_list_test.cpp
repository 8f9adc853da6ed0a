// The loaded History and its operations against a real local backend: what
// each operation leaves behind, the two-press clear, and answers that arrive
// after a newer operation or another session are dropped.

#include "tests/backend/backend_fixture.h"
#include "tests/support/bridge_helpers.h"
#include "ui/features/history/history_list.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace orvik::ui;
using orvik::backend::testing::LocalBackend;
using orvik::test::spin_until;

namespace {

class HistoryListTest : public ::testing::Test {
protected:
    void add(int count)
    {
        const std::string user = backend.context().accounts.find_user("ada@example.com")->id;
        for (int i = 0; i < count; ++i)
            backend.context().history.add(user, "job", "item " + std::to_string(i), "clean", "desktop", "en");
    }
    // Signed in with History on.
    void open()
    {
        list.setStoreHistory(true);
        list.setSession(QString::fromStdString(token));
    }
    bool idle()
    {
        return spin_until([this] { return !list.busy(); });
    }
    std::size_t onService() { return backend.get("/api/desktop/history?limit=100", token).json["items"].size(); }

    LocalBackend backend;
    std::string token = backend.sign_in("ada@example.com");
    QNetworkAccessManager network;
    HistoryList list{network, QString::fromStdString(backend.url())};
};

TEST_F(HistoryListTest, NothingIsFetchedWithoutHistoryOnAndASession)
{
    add(2);
    list.refresh();
    EXPECT_FALSE(list.busy());
    list.setSession(QString::fromStdString(token));
    list.refresh();  // History still off
    EXPECT_FALSE(list.busy());
    EXPECT_TRUE(list.items().isEmpty());
}

TEST_F(HistoryListTest, RefreshesThenAppendsOlderPagesToTheEnd)
{
    add(60);
    open();
    int refreshed = 0;
    QObject::connect(&list, &HistoryList::refreshed, [&] { ++refreshed; });
    list.refresh();
    EXPECT_TRUE(list.busy());
    EXPECT_EQ(list.status(), HistoryStatus::Refreshing);
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.items().size(), 50);
    EXPECT_TRUE(list.hasOlder());
    EXPECT_EQ(list.status(), HistoryStatus::None);
    EXPECT_EQ(refreshed, 1);

    list.loadOlder();
    EXPECT_EQ(list.status(), HistoryStatus::LoadingOlder);
    ASSERT_TRUE(idle());
    ASSERT_EQ(list.items().size(), 60);
    EXPECT_EQ(list.items().last().text, QStringLiteral("item 0"));
    EXPECT_FALSE(list.hasOlder());
    EXPECT_EQ(refreshed, 1);  // only a first page matches the current dictation
}

TEST_F(HistoryListTest, DeletesOneAndClearsAllInTwoPresses)
{
    add(3);
    open();
    list.refresh();
    ASSERT_TRUE(idle());
    const QString gone = list.items().at(0).id;
    list.deleteItem(gone);
    EXPECT_EQ(list.status(), HistoryStatus::Deleting);
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.status(), HistoryStatus::Deleted);
    EXPECT_EQ(list.items().size(), 2);
    EXPECT_EQ(onService(), 2u);

    list.pressClear();
    EXPECT_TRUE(list.clearConfirming());
    EXPECT_FALSE(list.busy());
    EXPECT_EQ(list.status(), HistoryStatus::None);
    EXPECT_EQ(onService(), 2u);  // the first press only asks
    list.cancelClear();
    EXPECT_FALSE(list.clearConfirming());
    list.pressClear();
    list.pressClear();
    EXPECT_EQ(list.status(), HistoryStatus::Clearing);
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.status(), HistoryStatus::Cleared);
    EXPECT_EQ(list.clearedCount(), 2);
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_FALSE(list.clearConfirming());
    EXPECT_EQ(onService(), 0u);
}

TEST_F(HistoryListTest, AFailedOperationKeepsTheLoadedList)
{
    add(2);
    open();
    list.refresh();
    ASSERT_TRUE(idle());
    const QList<HistoryItem> loaded = list.items();

    list.deleteItem(QStringLiteral("no-such-id"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.status(), HistoryStatus::DeleteFailed);
    EXPECT_EQ(list.items(), loaded);

    backend.stop();
    list.refresh();
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.status(), HistoryStatus::LoadFailed);
    EXPECT_EQ(list.items(), loaded);
    list.pressClear();
    list.pressClear();
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.status(), HistoryStatus::ClearFailed);
    EXPECT_EQ(list.items(), loaded);
}

TEST_F(HistoryListTest, AnAnswerForAnEndedSessionOrAnOlderOperationIsDropped)
{
    add(2);
    open();
    // A refresh under way when the user signs out: its page never shows.
    list.refresh();
    list.setSession(QString());
    EXPECT_FALSE(list.busy());
    EXPECT_TRUE(list.items().isEmpty());
    // Sign in again as someone else; the old answer, whenever it lands, is not theirs.
    const std::string other = backend.sign_in("bo@example.com");
    list.setSession(QString::fromStdString(other));
    list.refresh();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(list.items().isEmpty());
    EXPECT_EQ(list.status(), HistoryStatus::None);

    // Two refreshes in a row: only the second one's outcome counts, and it
    // is the one that ends busy.
    list.setSession(QString::fromStdString(token));
    int changes = 0;
    QObject::connect(&list, &HistoryList::refreshed, [&] { ++changes; });
    list.refresh();
    list.refresh();
    ASSERT_TRUE(idle());
    EXPECT_EQ(list.items().size(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(HistoryListTest, SwitchingHistoryOffKeepsWhatIsLoaded)
{
    add(2);
    open();
    list.refresh();
    ASSERT_TRUE(idle());
    list.setStoreHistory(false);
    EXPECT_EQ(list.items().size(), 2);
    list.refresh();
    EXPECT_FALSE(list.busy());
}

}  // namespace
