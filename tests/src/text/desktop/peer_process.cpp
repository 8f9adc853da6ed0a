/*
 * Drives a helper text field program over a line protocol: commands go to its stdin one line each,
 * and it answers on stdout with "ready", "offered" or "text " followed by base64. read_lines turns
 * those answers into flags and the last text, and the wait methods spin the event loop until they
 * match. HotkeyGrab holds a key grab on an X connection it owns for its lifetime. run_tool runs a
 * program to its end while events keep being served.
 */
#include "tests/src/text/desktop/peer_process.h"

#include "tests/support/bridge_helpers.h"

#include <X11/Xlib.h>

namespace orvik::test {

PeerProcess::PeerProcess(const QString &title)
{
    // Connected before start() so that no early output is missed.
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { read_lines(); });
    // Standard error goes to this process's own, so only stdout carries protocol lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(ORVIK_TEXT_FIELD_PEER), {title});
}

PeerProcess::~PeerProcess()
{
    // Closing stdin is the signal to end; the peer is killed if it has not quit within two
    // seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

void PeerProcess::read_lines()
{
    // Output can arrive in pieces, so the unfinished tail waits in pending_; for example, reads of
    // "ready\nof" and then "fered\n" give the two lines "ready" and "offered".
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        // Lines that are not recognised are dropped.
        if (line == "ready")
            ready_ = true;
        else if (line == "offered")
            offered_ = true;
        else if (line.startsWith("text "))
            text_ = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
    }
}

bool PeerProcess::wait_ready()
{
    return spin_until([this] { return ready_; });
}

void PeerProcess::send(const QByteArray &line)
{
    process_.write(line + '\n');
}

void PeerProcess::set_text(const QString &text)
{
    // Base64 keeps newlines in the text from splitting the command; this then waits for the peer
    // to report the new text, without checking whether it did.
    send("set " + text.toUtf8().toBase64());
    spin_until([&] { return text_ == text; });
}

bool PeerProcess::wait_text(const QString &expected)
{
    return spin_until([&] { return text_ == expected; });
}

bool PeerProcess::offer_clipboard(const QByteArray &command)
{
    // Cleared first, so an earlier offer cannot satisfy this wait.
    offered_ = false;
    send(command);
    return spin_until([this] { return offered_; });
}

// A connection of its own keeps the grab exactly as long as the object. AnyModifier grabs the key
// whatever modifiers are down, and XSync makes the grab take effect before the constructor
// returns.
HotkeyGrab::HotkeyGrab(const char *key_name) : display_(XOpenDisplay(nullptr))
{
    auto *display = static_cast<Display *>(display_);
    keycode_ = XKeysymToKeycode(display, XStringToKeysym(key_name));
    XGrabKey(display, keycode_, AnyModifier, DefaultRootWindow(display), True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
}

HotkeyGrab::~HotkeyGrab()
{
    auto *display = static_cast<Display *>(display_);
    XUngrabKey(display, keycode_, AnyModifier, DefaultRootWindow(display));
    XCloseDisplay(display);
}

ToolRun run_tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    // A program still running when the spin gives up is killed; exit_code is -1 unless the program
    // ended normally.
    if (!spin_until([&] { return process.state() == QProcess::NotRunning; }))
        process.kill();
    process.waitForFinished(1000);
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace orvik::test
