// The Privacy & History room: the History check box writes the setting and
// follows a change made elsewhere; the slots for the privacy panels are
// there and empty.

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

TEST_F(PrivacyHistoryRoomTest, ThePanelSlotsAreThereAndEmpty)
{
    start();
    QWidget *room = openRoom(QStringLiteral("privacyHistory"));
    for (const QString name : {"privacyReceiptsSlot", "privacyActionsSlot", "consentSlot"}) {
        auto *slot = room->findChild<QWidget *>(name);
        ASSERT_NE(slot, nullptr) << name.toStdString();
        ASSERT_NE(slot->layout(), nullptr) << name.toStdString();
        EXPECT_EQ(slot->layout()->count(), 0) << name.toStdString();
        EXPECT_TRUE(slot->findChildren<QWidget *>().isEmpty()) << name.toStdString();
    }
}

}  // namespace
