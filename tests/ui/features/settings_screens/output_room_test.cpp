// The Output room: the paste behaviour and the automatic copy written to the
// store and following changes made elsewhere, the flow picture of each
// behaviour, and the paste test from click to cleared status.

#include "recording_host.h"
#include "settings_fixture.h"
#include "ui/features/settings_screens/output_room.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

// Holds the Output room opened by open, for the small lookup helpers below.
struct OutputRoom : orvik::test::SettingsFixture {
    QWidget *room = nullptr;

    // The optional edit is passed to start, so a test can seed the settings before the room is
    // built.
    void open(const std::function<void(DesktopSettings &)> &edit = {})
    {
        start(edit);
        room = openRoom(QStringLiteral("output"));
        ASSERT_TRUE(room);
    }
    // Each helper looks its widget up again on every call, by button text or by object name.
    QPushButton *testButton() const { return find<QPushButton>(room, "Test paste"); }
    QString status() const { return room->findChild<QLabel *>("testPasteStatus")->text(); }
    QString flow() const { return room->findChild<QWidget *>("pasteFlow")->accessibleName(); }
};

TEST_F(OutputRoom, PasteBehaviourIsWrittenAndFollowsChangesMadeElsewhere)
{
    open();
    const struct {
        const char *behavior;
        const char *label;
        const char *flow;
        bool testable;
    } cases[] = {
        {"clipboard", "Clipboard only", "Clipboard → Paste manually (Ctrl+V)", false},
        {"preview", "Preview before paste", "Orvik → Edit preview → Paste on confirm", false},
        {"direct", "Preview, then direct paste", "Orvik → Active app (auto-typed)", true},
    };
    // The cases run from clipboard through preview to direct, so only the last one enables the
    // test button, and its tooltip changes with it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.behavior);
        auto *option = find<QRadioButton>(room, c.label);
        ASSERT_TRUE(option);
        option->click();
        EXPECT_EQ(loadSettings(local).pasteBehavior, c.behavior) << "written through to the store";
        EXPECT_TRUE(option->isChecked());
        EXPECT_EQ(flow(), c.flow);
        EXPECT_EQ(testButton()->isEnabled(), c.testable);
        EXPECT_EQ(testButton()->toolTip(),
                  c.testable ? "Types 'Hello from Orvik!' into your focused window" : "Switch to Direct paste to test");
    }
    EXPECT_EQ(find<QRadioButton>(room, "Clipboard only")->accessibleDescription(),
              "Text is copied. Paste manually with Ctrl+V");

    // The same values changed by another view (the card, a sync).
    controller->updateSettings([](DesktopSettings &s) {
        // Behaviour and auto-copy change together, as a sync might deliver them; the room must
        // pick up both.
        s.pasteBehavior = QStringLiteral("preview");
        s.autoCopy = false;
    });
    EXPECT_TRUE(find<QRadioButton>(room, "Preview before paste")->isChecked());
    EXPECT_EQ(flow(), "Orvik → Edit preview → Paste on confirm");
    auto *alwaysCopy = find<QCheckBox>(room, "Always copy the result to clipboard");
    ASSERT_TRUE(alwaysCopy);
    EXPECT_FALSE(alwaysCopy->isChecked());
    // Clicking the box writes autoCopy back to true in the store.
    alwaysCopy->click();
    EXPECT_TRUE(loadSettings(local).autoCopy);
    EXPECT_EQ(alwaysCopy->accessibleDescription(), "Useful as a safety net if direct paste fails.");
}

TEST_F(OutputRoom, PasteTestShowsItsOutcomeThenClearsIt)
{
    const struct {
        const char *name;
        bool pastes;
        const char *outcome;
    } cases[] = {
        {"pasted", true, "Done — check your focused window"},
        {"refused", false, "Paste test failed. Focus a writable field and try again."},
    };
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The bridge is scripted before the click, to answer the paste call or to fail it with an
        // error message.
        if (c.pastes)
            bridge.answer("paste_into_active_window", QJsonValue());
        else
            bridge.fail("paste_into_active_window", "could not initialise input synthesiser: no X display");
        // Counting earlier calls lets each case check for exactly one new paste call.
        const qsizetype before = bridge.argsOf("paste_into_active_window").size();

        testButton()->click();
        EXPECT_EQ(status(), "Testing…");
        // The button stays disabled until the answer arrives.
        EXPECT_FALSE(testButton()->isEnabled()) << "one test at a time";

        // Waits up to five seconds for the status to move past "Testing…" to the outcome.
        ASSERT_TRUE(orvik::test::spin_until([&] { return status() != "Testing…"; }, 5s));
        EXPECT_EQ(status(), c.outcome);
        EXPECT_TRUE(testButton()->isEnabled());
        const QList<QJsonObject> calls = bridge.argsOf("paste_into_active_window");
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.last(), (QJsonObject{{"text", "Hello from Orvik!"}}));
    }
    // Timing starts after the second outcome: the status may clear no sooner than
    // kTestPasteStatusMs, with 500 ms allowed, and the wait gives up after six seconds.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(orvik::test::spin_until([&] { return status().isEmpty(); }, 6s));
    EXPECT_GE(shown.elapsed(), kTestPasteStatusMs - 500) << "the outcome stays readable for a while";

    // An answer that arrives after the room has closed goes nowhere.
    bridge.answer("paste_into_active_window", QJsonValue());
    testButton()->click();
    // The room is deleted while its paste call is still pending; the 50 ms spin lets the scripted
    // answer arrive.
    delete screen->roomWidget();
    orvik::test::spin_until([] { return false; }, 50ms);
    // Three calls: one from each case and this last one, so the call was made even though the room
    // that made it is gone.
    EXPECT_EQ(bridge.argsOf("paste_into_active_window").size(), 3);
}

TEST_F(OutputRoom, ARecordingLocksTheBehaviourAndTheTest)
{
    start();
    orvik::test::RecordingHost host(*controller);
    // Built directly against the recording host instead of through the screen, owned by the
    // unique_ptr.
    std::unique_ptr<QWidget> room(makeOutputRoom(host, nullptr));
    auto *direct = find<QRadioButton>(room.get(), "Preview, then direct paste");
    auto *test = find<QPushButton>(room.get(), "Test paste");
    ASSERT_TRUE(direct && test);
    ASSERT_TRUE(direct->isEnabled() && test->isEnabled());

    // While recording, the direct option and the test button are disabled, and the tooltip reads
    // as if direct paste were not chosen; the auto-copy box stays usable.
    host.setRecording(true);
    EXPECT_FALSE(direct->isEnabled());
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(test->toolTip(), "Switch to Direct paste to test");
    EXPECT_TRUE(find<QCheckBox>(room.get(), "Always copy the result to clipboard")->isEnabled());

    host.setRecording(false);
    EXPECT_TRUE(direct->isEnabled());
    EXPECT_TRUE(test->isEnabled());
}

}  // namespace
