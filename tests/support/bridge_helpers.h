#pragma once
// Test helpers for talking to a Bridge from a test body.

#include "bridge/bridge.h"
#include "tests/support/qt_printers.h"

#include <chrono>

namespace orvik::test {

// Invokes a command and runs the event loop until its reply arrives (or the
// time runs out, which fails the test with a timeout error text).
bridge::Result invoke_and_wait(bridge::Bridge &bridge, const QString &name, const QJsonObject &args = {},
                               std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs the event loop until `done` is true or the time runs out.
bool spin_until(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace orvik::test
