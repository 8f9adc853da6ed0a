// The Output room's paste test on a real X session (Xvfb, openbox) with the
// real native layer: pressed while another application has the focus, the
// test text reaches that application's field; clicked in Orvik's own
// window, it lands in the room's field where the user sees it.

#include "src/wiring/native_layer.h"
#include "tests/src/text/desktop/peer_process.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/settings_screens/output_room.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

constexpr auto kTestText = "Hello from Orvik!";

struct OutputRoomOnTheDesktop : ::testing::Test {
    native::NativeLayer layer;
    ui::MemoryStorage local, session;
    ui::MainController controller{&layer.bridge(), local, session};
    std::unique_ptr<QWidget> room{ui::makeOutputRoom(controller, nullptr)};

    QPushButton *testButton() const
    {
        for (auto *button : room->findChildren<QPushButton *>()) {
            if (button->accessibleName() == QLatin1StringView("Test paste"))
                return button;
        }
        return nullptr;
    }
    QString status() const { return room->findChild<QLabel *>("testPasteStatus")->text(); }
};

TEST_F(OutputRoomOnTheDesktop, TestTextReachesTheFocusedFieldOfAnotherApplication)
{
    ASSERT_EQ(controller.settings().pasteBehavior, "direct");
    // Orvik's window is on screen but the user works in the other one.
    room->setAttribute(Qt::WA_ShowWithoutActivating);
    room->show();
    test::PeerProcess peer(QStringLiteral("Paste test peer"));
    ASSERT_TRUE(peer.wait_ready());
    ASSERT_FALSE(room->isActiveWindow());

    testButton()->click();  // as assistive technology presses it, without a click into the window

    EXPECT_TRUE(peer.wait_text(QString::fromUtf8(kTestText))) << qPrintable(peer.text());
    ASSERT_TRUE(test::spin_until([&] { return status() != QStringLiteral("Testing…"); }));
    EXPECT_EQ(status(), "Done — check your focused window");
}

TEST_F(OutputRoomOnTheDesktop, ClickedInOrviksWindowTheTextAppearsInTheRoom)
{
    room->show();
    room->activateWindow();
    ASSERT_TRUE(test::spin_until([&] { return room->isActiveWindow(); }));
    auto *field = room->findChild<QLineEdit *>("testPasteField");
    field->setText(QStringLiteral("from an earlier test"));

    QTest::mouseClick(testButton(), Qt::LeftButton);

    EXPECT_TRUE(test::spin_until([&] { return field->text() == QString::fromUtf8(kTestText); }))
        << qPrintable(field->text());
    ASSERT_TRUE(test::spin_until([&] { return status() != QStringLiteral("Testing…"); }));
    EXPECT_EQ(status(), "Done — check your focused window");
}

}  // namespace
