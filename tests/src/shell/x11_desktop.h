#pragma once
// The shell's native layer on a real X server with a window manager and a
// tray host (run under tests/support/with-desktop), and the X tools the
// tests drive it with.

#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"

#include <QGuiApplication>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace orvik::test {

inline const QJsonValue kPressed = QStringLiteral("pressed");
inline const QJsonValue kReleased = QStringLiteral("released");

int xdotool(const QStringList &arguments);

// The X id of the window the window manager made active, as xdotool prints it.
QString active_window();

// Where the X server has a window on the root window (Qt's own idea of a
// window's place may lag behind the window manager), or nothing while the
// window is still a top-level of its own and `embedded` is asked for.
QRect on_screen(WId id, bool embedded = false);

// Our tray icon's place once the tray host has embedded it (Qt only knows
// its size).
QRect tray_icon_on_screen();

// Lets the X server, the window manager and our own connection settle:
// a window manager reacts to a map within a few round trips.
void settle();

class X11Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with-desktop";
        layer_ = std::make_unique<native::NativeLayer>();
    }

    bridge::Result invoke(const char *name, const QJsonObject &args = {})
    {
        return invoke_and_wait(layer_->bridge(), QString::fromLatin1(name), args);
    }

    std::vector<QJsonValue> &record(const char *event)
    {
        auto &log = recorded_[event];
        layer_->bridge().listen(QString::fromLatin1(event),
                                [&log](const QJsonValue &payload) { log.push_back(payload); });
        return log;
    }

    void register_hotkey(const char *command, const char *accelerator)
    {
        ASSERT_EQ(invoke(command, {{QStringLiteral("accelerator"), QString::fromLatin1(accelerator)}}),
                  QJsonValue(QJsonValue::Null));
    }

    std::unique_ptr<native::NativeLayer> layer_;
    std::map<std::string, std::vector<QJsonValue>> recorded_;
};

}  // namespace orvik::test
