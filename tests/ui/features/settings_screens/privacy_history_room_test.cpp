// The Privacy & History room: the History check box writes the setting and
// follows a change made elsewhere; the privacy receipts sit in their slot,
// and the slots for the panels still to come are there and empty.

#include "settings_fixture.h"

#include <QCheckBox>
#include <QLayout>

using namespace orvik::ui;

namespace {

using PrivacyHistoryRoomTest = orvik::test::SettingsFixture;

TEST_F(PrivacyHistoryRoomTest, TheHistoryCheckBoxWritesTheStoreAndFollowsAChangeMadeElsewhere)
{
    start([](DesktopSettings &s) { s.storeHistory = false; });
    QWidget *room = openRoom(QStringLiteral("privacyHistory"));
    ASSERT_NE(room, nullptr);
    auto *box = find<QCheckBox>(room, QStringLiteral("Save dictations to History"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    box->click();
    EXPECT_TRUE(loadSettings(local).storeHistory);
    EXPECT_TRUE(controller->settings().storeHistory);

    // A change made elsewhere (another view, a synced setting) reaches the box.
    ASSERT_EQ(controller->updateSettings([](DesktopSettings &s) { s.storeHistory = false; }), std::nullopt);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(loadSettings(local).storeHistory);
}

TEST_F(PrivacyHistoryRoomTest, TheReceiptsAndThePrivacyControlsFillTheirSlots)
{
    start();
    QWidget *room = openRoom(QStringLiteral("privacyHistory"));
    auto *receipts = room->findChild<QWidget *>(QStringLiteral("privacyReceiptsSlot"));
    ASSERT_NE(receipts, nullptr);
    ASSERT_NE(receipts->layout(), nullptr);
    ASSERT_EQ(receipts->layout()->count(), 1);
    EXPECT_EQ(receipts->layout()->itemAt(0)->widget(), find(receipts, QStringLiteral("Privacy receipts")));
    EXPECT_NE(receipts->layout()->itemAt(0)->widget(), nullptr);

    auto *actions = room->findChild<QWidget *>(QStringLiteral("privacyActionsSlot"));
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(actions->layout(), nullptr);
    ASSERT_EQ(actions->layout()->count(), 1);
    EXPECT_EQ(actions->layout()->itemAt(0)->widget(), find(actions, QStringLiteral("Privacy and data controls")));
}

}  // namespace
