// The recording indicator on a real X server with a window manager, while
// another application has the focus.

#include "tests/src/shell/x11_desktop.h"

#include <QProcess>
#include <QWindow>

using namespace orvik;

namespace {

using X11Overlays = test::X11Desktop;

// The peer program prints its X window id on its first output line. The test waits until that
// window is the active one, then sets the recording phase and checks, through the X server's own
// view, that the focus never moved and that the badge sits at x = 1280 - 2 - 96 = 1182, y = 0. The
// peer is killed at the end so it does not outlive the test.
TEST_F(X11Overlays, TheIndicatorShowsAtTheTopRightWhileAnotherApplicationKeepsTheFocus)
{
    QProcess peer;
    peer.start(QStringLiteral(ORVIK_FOCUS_PEER));
    ASSERT_TRUE(peer.waitForStarted());
    ASSERT_TRUE(test::spin_until([&] { return peer.canReadLine(); }));
    const QString peer_window = QString::fromLatin1(peer.readLine()).trimmed();
    ASSERT_TRUE(test::spin_until([&] { return test::active_window() == peer_window; }));

    ASSERT_EQ(invoke("orvik_set_recording_indicator_phase", {{QStringLiteral("phase"), QStringLiteral("recording")}}),
              QJsonValue(QJsonValue::Null));
    QWidget *indicator = layer_->shell().windows().find(QStringLiteral("recording-indicator"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(test::spin_until([&] { return indicator->windowHandle() && indicator->windowHandle()->isExposed(); }));
    test::settle();
    EXPECT_EQ(test::active_window(), peer_window);
    EXPECT_EQ(test::on_screen(indicator->winId()), QRect(1280 - 2 - 96, 0, 96, 64)) << "top-right of the display";

    peer.kill();
    peer.waitForFinished();
}

}  // namespace
