// Hotkey press to event delivery: a key pressed through XTest until the
// user interface's listener hears "pressed" (and then "released"), against
// the same keys delivered to a bare Xlib client that grabbed them. Needs an
// X display (scripts/bench.d/desktop-shell runs it under with-desktop).

#include "src/wiring/native_layer.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Last: Xlib's macros clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The "user" typing the key: its own connection, as xdotool would be.
class Typist {
public:
    Typist() : display_(XOpenDisplay(nullptr)) {}
    ~Typist() { XCloseDisplay(display_); }
    KeyCode keycode(KeySym sym) const { return XKeysymToKeycode(display_, sym); }
    void key(KeyCode code, bool down)
    {
        XTestFakeKeyEvent(display_, code, down, CurrentTime);
        XFlush(display_);
    }

private:
    Display *display_;
};

void BM_BareXlibGrabDelivery(benchmark::State &state)
{
    Typist typist;
    Display *display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    const KeyCode f9 = XKeysymToKeycode(display, XK_F9);
    XGrabKey(display, f9, 0, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XEvent event;
    for (auto _ : state) {
        typist.key(f9, true);
        do
            XNextEvent(display, &event);
        while (event.type != KeyPress);
        typist.key(f9, false);
        do
            XNextEvent(display, &event);
        while (event.type != KeyRelease);
    }
    XUngrabKey(display, f9, 0, root);
    XCloseDisplay(display);
}
BENCHMARK(BM_BareXlibGrabDelivery)->UseRealTime();

void BM_HotkeyEventDelivery(benchmark::State &state)
{
    orvik::native::NativeLayer layer;
    bool registered = false;
    layer.bridge().invoke(QStringLiteral("register_global_hotkey"),
                          {{QStringLiteral("accelerator"), QStringLiteral("F9")}},
                          [&](orvik::bridge::Result result) { registered = result.has_value(); });
    QCoreApplication::processEvents();
    if (!registered) {
        state.SkipWithError("F9 could not be registered");
        return;
    }
    QString last;
    layer.bridge().listen(QStringLiteral("orvik:hotkey"),
                          [&](const QJsonValue &payload) { last = payload.toString(); });

    Typist typist;
    const KeyCode f9 = typist.keycode(XK_F9);
    for (auto _ : state) {
        typist.key(f9, true);
        while (last != QLatin1StringView("pressed"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        typist.key(f9, false);
        while (last != QLatin1StringView("released"))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_HotkeyEventDelivery)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
