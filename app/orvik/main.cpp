// The desktop app: the native layer with its windows, tray and hotkeys, and
// the user-interface layer mounted into its windows through the bridge.

#include "app/display_platform.h"
#include "src/lib/app_identity.h"
#include "src/lib/crash_capture.h"
#include "src/shell/instance_service.h"
#include "src/shell/shell_commands.h"
#include "src/updates/launch_update_task.h"
#include "src/wiring/native_layer.h"
#include "ui/ui_application.h"
#include "ui/ui_layer.h"

#include <QApplication>
#include <QIcon>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    using namespace orvik;
    // First, so that a crash anywhere after it, also while Qt starts, leaves
    // a report for the next start.
    if (auto dir = native::crash_report_dir(); !dir)
        std::fprintf(stderr, "Orvik: crash reports are off: %s\n", qPrintable(dir.error()));
    else if (auto installed = native::install_crash_capture(*dir, QString::fromLatin1(native::kVersion)); !installed)
        std::fprintf(stderr, "Orvik: crash reports are off: %s\n", qPrintable(installed.error()));
    if (!app::choose_display_platform())
        std::fprintf(stderr, "Orvik: no display found; running without windows on screen\n");

    // Reports what escapes an event handler instead of unwinding through Qt.
    ui::UiApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(native::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(native::kVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(native::kBundleIdentifier));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/icon.png")));

    native::NativeLayer native_layer;
    // One Orvik per session: a second launch shows the running one's window
    // and ends before it builds a tray or grabs a hotkey.
    native::InstanceService instance([&native_layer](native::InstanceRequest request) {
        native::perform_instance_request(native_layer.shell(), request);
    });
    switch (instance.claim()) {
    case native::InstanceClaim::Owned: break;
    case native::InstanceClaim::OwnedElsewhere:
        if (auto shown = native::send_instance_request(native::InstanceRequest::Show); !shown) {
            std::fprintf(stderr, "Orvik is already running but did not answer: %s\n", shown.error().c_str());
            return 1;
        }
        std::fprintf(stderr, "Orvik is already running; showing its window\n");
        return 0;
    case native::InstanceClaim::NoSessionBus:
        std::fprintf(stderr, "Orvik: no session bus (%s); not checking for another running Orvik\n",
                     qPrintable(instance.failure()));
        break;
    }
    // Only the desktop app checks for updates on its own; declared after the
    // native layer so that it ends its task before the shell shuts down.
    native::LaunchUpdateTask launch_updates(native_layer.shell());
    ui::UiLayer ui_layer(native_layer.bridge());
    native_layer.shell().windows().set_view_factory(
        [&ui_layer](const QString &label, const QString &query) { return ui_layer.create_view(label, query); });

    native::install_shell_startup_steps(native_layer.shell());
    if (auto started = native_layer.shell().start(); !started) {
        std::fprintf(stderr, "error while running Orvik: %s\n", qPrintable(started.error()));
        return 1;
    }
    const int code = QApplication::exec();
    // The views save and unregister as they close, through the user-interface
    // layer and the bridge: close them while both still exist.
    native_layer.shell().windows().destroy_all();
    // Work still running on the pools must not hold the quit up: it gets a
    // moment, then the process ends without waiting for it.
    if (!native_layer.finish_work_within(std::chrono::seconds(1))) {
        std::fprintf(stderr, "Orvik: quitting while background work still runs\n");
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
