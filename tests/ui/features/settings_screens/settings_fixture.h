#pragma once
// A real main controller (settings store, translator, account session) on a
// scripted native layer, with the Settings screen over it: what every room
// test starts from.

#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/settings_screens/settings_screen.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvik::test {

struct SettingsFixture : ::testing::Test {
    FakeBridge bridge;
    ui::MemoryStorage local, session;
    std::unique_ptr<ui::MainController> controller;
    std::unique_ptr<ui::SettingsScreen> screen;

    // Stores the given settings first (defaults otherwise) and builds the
    // controller and the screen.
    void start(const std::function<void(ui::DesktopSettings &)> &edit = {})
    {
        ui::DesktopSettings settings = ui::defaultSettings();
        if (edit)
            edit(settings);
        ui::saveSettings(local, settings);
        controller = std::make_unique<ui::MainController>(&bridge, local, session);
        screen = std::make_unique<ui::SettingsScreen>(*controller);
        screen->resize(420, 640);
    }

    QWidget *openRoom(const QString &roomId)
    {
        screen->showRoom(roomId);
        return screen->roomWidget();
    }

    // The first widget of type T under `root` whose accessible name (or,
    // for buttons, text) is `name`.
    template <typename T = QWidget> static T *find(QWidget *root, const QString &name)
    {
        for (T *candidate : root->findChildren<T *>()) {
            if (candidate->accessibleName() == name)
                return candidate;
            if (auto *button = qobject_cast<QAbstractButton *>(candidate); button && button->text() == name)
                return candidate;
        }
        return nullptr;
    }
};

}  // namespace orvik::test
