/*
 * Exercises the bridge commands that register and unregister the two hotkey slots. Dictation uses
 * register_global_hotkey, and selection transform uses register_selection_transform_hotkey. The
 * tests check both the fake shortcut facility shortcuts_ and the shell's activeHotkey state. Each
 * slot keeps the accelerator text and the parsed hotkey separately, and the two can diverge after
 * a failed unregister. Parse errors come back unchanged. Failures from the facility are wrapped
 * with the slot's name and the quoted accelerator text.
 */
#include "tests/src/shell/shell_fixture.h"

using namespace orvik;
using native::Hotkey;

namespace {

// These are the parsed forms the facility is expected to hold. Cmd and Super both map to the Super
// bit, and Option to Alt.
const Hotkey kCtrlShiftSpace{Hotkey::Control | Hotkey::Shift, QStringLiteral("Space")};
const Hotkey kAltSpace{Hotkey::Alt, QStringLiteral("Space")};
const Hotkey kSuperK{Hotkey::Super, QStringLiteral("KeyK")};

QJsonObject accelerator(const QString &text)
{
    return {{QStringLiteral("accelerator"), text}};
}

class Hotkeys : public test::ShellFixture {
protected:
    // The slot is read inside activeHotkey.with and returned by value, so each call sees the state
    // as it is at that moment.
    native::HotkeySlot slot(bool dictation)
    {
        return shell().state().activeHotkey.with(
            [&](native::ActiveHotkeyData &data) { return dictation ? data.dictation : data.selectionTransform; });
    }
};

TEST_F(Hotkeys, RegisterStoresTheTextAsPassedAndTheParsedHotkey)
{
    // The success result is test::kNull. The stored text keeps its spaces exactly as passed, while
    // the parsed hotkey ignores them.
    ASSERT_EQ(invoke("register_global_hotkey", accelerator(QStringLiteral(" Ctrl + Shift + Space "))), test::kNull);
    EXPECT_TRUE(shortcuts_->is_registered(kCtrlShiftSpace));
    EXPECT_EQ(slot(true).accelerator, QStringLiteral(" Ctrl + Shift + Space "));
    EXPECT_EQ(slot(true).hotkey, kCtrlShiftSpace);
    // Registering dictation leaves the selection-transform slot's text unset.
    EXPECT_FALSE(slot(false).accelerator);
}

TEST_F(Hotkeys, AParseErrorLeavesTheCurrentRegistrationAlone)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    // Parsing fails before the facility is reached, so the registered Alt+Space and its text are
    // both kept.
    auto result = invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+PageUp")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("unsupported key \"pageup\""));
    EXPECT_TRUE(shortcuts_->is_registered(kAltSpace));
    EXPECT_EQ(slot(true).accelerator, QStringLiteral("Alt+Space"));
}

TEST_F(Hotkeys, ReRegisteringReleasesTheOldHotkey)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    // Cmd+K parses to Super plus KeyK, and the earlier Alt+Space is released.
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Cmd+K"))));
    EXPECT_FALSE(shortcuts_->is_registered(kAltSpace));
    EXPECT_TRUE(shortcuts_->is_registered(kSuperK));
}

TEST_F(Hotkeys, AFailedReRegistrationLeavesNoHotkey)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Cmd+K"))));
    shortcuts_->register_failure = QStringLiteral("the key combination is taken");
    auto result = invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Could not register hotkey \"Alt+Space\": the key combination is taken"));
    // The old hotkey is released before the new one is tried, so a refused registration leaves
    // nothing registered and clears both parts of the slot.
    EXPECT_TRUE(shortcuts_->registered.empty()) << "the previous hotkey is not rolled back";
    EXPECT_FALSE(slot(true).accelerator);
    EXPECT_FALSE(slot(true).hotkey);
}

TEST_F(Hotkeys, RegistrationFailuresNameTheSelectionSlotButParseErrorsDoNot)
{
    shortcuts_->register_failure = QStringLiteral("taken");
    // This message has no slot prefix even though register_failure is set, because parsing rejects
    // '"' before the facility is asked.
    auto result = invoke("register_selection_transform_hotkey", accelerator(QStringLiteral("Alt+\"")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("unsupported key character '\"'"));
    // The tab is trimmed for parsing, so this reaches the facility. The message then quotes the
    // text with the tab escaped as \t.
    result = invoke("register_selection_transform_hotkey", accelerator(QStringLiteral("Alt+\tX")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Could not register selection-transform hotkey \"Alt+\\tX\": taken"));
}

TEST_F(Hotkeys, UnregistrationFailuresNameTheSlot)
{
    ASSERT_TRUE(invoke("register_selection_transform_hotkey", accelerator(QStringLiteral("Alt+X"))));
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    shortcuts_->unregister_failure = QStringLiteral("server gone");
    auto result = invoke("unregister_selection_transform_hotkey");
    ASSERT_FALSE(result);
    // The selection slot is named "selection-transform hotkey", while the dictation slot below is
    // just "hotkey". Neither message quotes the accelerator.
    EXPECT_EQ(result.error(), QStringLiteral("Could not unregister selection-transform hotkey: server gone"));
    result = invoke("unregister_global_hotkey");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Could not unregister hotkey: server gone"));
}

TEST_F(Hotkeys, AFailedUnregisterKeepsTheTextButNotTheHotkey)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    shortcuts_->unregister_failure = QStringLiteral("server gone");
    ASSERT_FALSE(invoke("unregister_global_hotkey"));
    // After the failure the text survives while the parsed hotkey is gone. The integration report
    // relies on this difference.
    EXPECT_EQ(slot(true).accelerator, QStringLiteral("Alt+Space"));
    EXPECT_FALSE(slot(true).hotkey);
}

TEST_F(Hotkeys, AfterAFailedUnregisterTheNextOneSucceedsAndClearsTheText)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    shortcuts_->unregister_failure = QStringLiteral("server gone");
    ASSERT_FALSE(invoke("unregister_global_hotkey"));
    // The failed call already let go of the hotkey; only the text is left.
    EXPECT_EQ(invoke("unregister_global_hotkey"), test::kNull);
    EXPECT_FALSE(slot(true).accelerator);
    // unregistered holds a single entry after both calls, consistent with the second call having
    // nothing to release.
    EXPECT_EQ(shortcuts_->unregistered.size(), 1u);
}

TEST_F(Hotkeys, UnregisterWithNothingRegisteredSucceeds)
{
    EXPECT_EQ(invoke("unregister_global_hotkey"), test::kNull);
    EXPECT_EQ(invoke("unregister_selection_transform_hotkey"), test::kNull);
    // When neither slot holds a hotkey, both unregister commands succeed without asking the
    // facility for anything.
    EXPECT_TRUE(shortcuts_->unregistered.empty());
}

TEST_F(Hotkeys, EachHotkeyReportsUnderItsOwnEvent)
{
    // record returns the list that collects the payloads emitted on the named event. Each slot has
    // its own event name.
    auto &dictation = record("orvik:hotkey");
    auto &selection = record("orvik:selection-hotkey");
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    ASSERT_TRUE(invoke("register_selection_transform_hotkey", accelerator(QStringLiteral("Super+K"))));

    shortcuts_->press(kSuperK);
    shortcuts_->release(kSuperK);
    // Events arrive asynchronously, so the test spins the event loop until both the press and the
    // release payloads have arrived.
    ASSERT_TRUE(test::spin_until([&] { return selection.size() == 2; }));
    EXPECT_EQ(selection, (std::vector<QJsonValue>{QStringLiteral("pressed"), QStringLiteral("released")}));

    shortcuts_->press(kAltSpace);
    shortcuts_->release(kAltSpace);
    ASSERT_TRUE(test::spin_until([&] { return dictation.size() == 2; }));
    EXPECT_EQ(dictation, (std::vector<QJsonValue>{QStringLiteral("pressed"), QStringLiteral("released")}));
    // This check confirms that pressing the dictation hotkey added nothing to the selection
    // event's list.
    EXPECT_EQ(selection.size(), 2u);
}

TEST_F(Hotkeys, TheSameCombinationInBothSlotsIsRefusedByTheFacility)
{
    ASSERT_TRUE(invoke("register_global_hotkey", accelerator(QStringLiteral("Alt+Space"))));
    // Option+Space parses to the same hotkey as Alt+Space. The facility refuses the duplicate, and
    // the error is wrapped with the selection slot's name.
    auto result = invoke("register_selection_transform_hotkey", accelerator(QStringLiteral("Option+Space")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              QStringLiteral("Could not register selection-transform hotkey \"Option+Space\": already registered"));
    EXPECT_TRUE(shortcuts_->is_registered(kAltSpace)) << "the dictation hotkey keeps working";
}

}  // namespace
