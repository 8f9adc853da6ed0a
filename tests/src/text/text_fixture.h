/*
 * Builds the text commands on fake facilities so tests can run them and check every effect. The
 * constructor gives a Shell an in-memory clipboard, tray and shortcuts, builds the dispatcher on
 * the shell's two pools and the bridge on that dispatcher, then registers the text commands with a
 * recording input synthesiser, a settable active-window source and a pause that logs "wait N ms"
 * instead of sleeping. The clipboard, the synthesiser and the pause all append to the one shared
 * log, so a test can compare the whole sequence of one command. A test sets failures or content on
 * the fakes, clears the log, calls invoke and then reads log() and clipboard().
 */
#pragma once
// A native layer with the text commands on fake facilities: an in-memory
// clipboard, a synthesiser that records keys, and waits that are recorded
// instead of slept. Everything lands in one operation log, in order.

#include "src/lib/command_dispatcher.h"
#include "src/lib/native_bridge.h"
#include "src/lib/shell.h"
#include "src/platform/fake/fake_active_window.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/platform/fake/fake_global_shortcuts.h"
#include "src/platform/fake/fake_input_synthesis.h"
#include "src/platform/fake/fake_tray.h"
#include "src/platform/system_facilities.h"
#include "src/text/text_commands.h"
#include "tests/support/bridge_helpers.h"

#include <gtest/gtest.h>

namespace orvik::test {

class TextCommandsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so log_ exists before the clipboard takes it, and
    // shell_ exists before dispatcher_ asks for its pools. input_ and windows_ come after bridge_
    // but are used only in the body.
    TextCommandsTest()
        : log_(std::make_shared<platform::OperationLog>()),
          shell_(native::ShellFacilities{
              .clipboard = std::make_unique<platform::FakeClipboard>(log_),
              .global_shortcuts = std::make_unique<platform::FakeGlobalShortcuts>(),
              .tray = std::make_unique<platform::FakeTray>(),
              .autostart = platform::make_system_autostart(),
          }),
          dispatcher_(shell_.async_pool(), shell_.blocking_pool()), bridge_(dispatcher_, shell_.events()),
          input_(std::make_shared<platform::FakeInputSynthesis>(log_)),
          windows_(std::make_shared<platform::FakeActiveWindowSource>())
    {
        // The pause lambda keeps its own copy of the log pointer, so it stays valid for as long as
        // the commands hold the lambda.
        native::register_text_commands(
            dispatcher_, shell_,
            native::TextFacilities{
                .input = input_,
                .windows = windows_,
                .pause = [log = log_](
                             std::chrono::milliseconds ms) { log->add(QStringLiteral("wait %1 ms").arg(ms.count())); },
            });
    }

    // Runs one command through the bridge and blocks until its result arrives.
    bridge::Result invoke(const char *command, const QJsonObject &args = {})
    {
        return invoke_and_wait(bridge_, QString::fromLatin1(command), args);
    }
    // The cast holds because the shell's clipboard is the FakeClipboard handed over in the
    // constructor.
    platform::FakeClipboard &clipboard() { return static_cast<platform::FakeClipboard &>(shell_.clipboard()); }
    QStringList log() const { return log_->entries(); }

    std::shared_ptr<platform::OperationLog> log_;
    native::Shell shell_;
    native::CommandDispatcher dispatcher_;
    native::NativeBridge bridge_;
    std::shared_ptr<platform::FakeInputSynthesis> input_;
    std::shared_ptr<platform::FakeActiveWindowSource> windows_;
};

}  // namespace orvik::test
