// Native events as the user interface hears them through the bridge.

#include "tests/src/lib/native_bridge_fixture.h"

#include <QCoreApplication>

using namespace orvik;

namespace {

// Fixture adding a listener on orvik:hotkey that records each payload as a string and the thread
// it ran on, for the tests to compare after delivery.
class EventBus : public test::NativeBridgeTest {
protected:
    // Listens to orvik:hotkey, noting each payload and the listener's thread.
    bridge::ListenerId listen_to_hotkeys()
    {
        // The lambda captures this, so it writes the fixture's fields; the returned id is what
        // unlisten takes to remove it.
        return bridge.listen(QStringLiteral("orvik:hotkey"), [this](const QJsonValue &payload) {
            heard << payload.toString();
            listener_thread = QThread::currentThread();
        });
    }

    QStringList heard;
    QThread *listener_thread = nullptr;
};

TEST_F(EventBus, EventsFromAnyThreadReachTheirListenersOnTheMainThread)
{
    listen_to_hotkeys();
    // A listener on a different event name: if delivery matched by prefix or reached every
    // listener, "wrong" would appear and fail the exact list comparison.
    bridge.listen(QStringLiteral("orvik:selection-hotkey"), [&](const QJsonValue &) { heard << "wrong"; });

    // Emitted from a pool worker. waitForDone only ensures the emit returned, so delivery is
    // awaited with spin_until, and the listener's thread must be this main thread.
    pool.start([this] { events.emit_event(QStringLiteral("orvik:hotkey"), QStringLiteral("pressed")); });
    pool.waitForDone();
    ASSERT_TRUE(test::spin_until([&] { return !heard.isEmpty(); }));
    EXPECT_EQ(heard, QStringList{"pressed"});
    EXPECT_EQ(listener_thread, QThread::currentThread());
}

TEST_F(EventBus, AListenerThatLeftHearsNothingMore)
{
    const auto id = listen_to_hotkeys();
    events.emit_event(QStringLiteral("orvik:hotkey"), QStringLiteral("pressed"));
    ASSERT_TRUE(test::spin_until([&] { return !heard.isEmpty(); }));

    // Removed only after the first delivery is seen, so the check below isolates what unlisten
    // stops.
    bridge.unlisten(id);
    events.emit_event(QStringLiteral("orvik:hotkey"), QStringLiteral("released"));
    // Lets any delivery still queued for the removed listener run before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QStringList{"pressed"});
}

}  // namespace
