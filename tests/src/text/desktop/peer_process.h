#pragma once
// Desktop test helpers: the text field peer in its own process, and other
// programs run while this process keeps serving its clipboard.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvik::test {

class PeerProcess {
public:
    explicit PeerProcess(const QString &title);
    ~PeerProcess();

    bool wait_ready();
    void send(const QByteArray &line);
    void set_text(const QString &text);
    bool wait_text(const QString &expected);
    // Sends "offer" (or the given offer command) and waits until it is done.
    bool offer_clipboard(const QByteArray &command = "offer");
    QString text() const { return text_; }
    qint64 pid() const { return process_.processId(); }

private:
    void read_lines();

    QProcess process_;
    QByteArray pending_;
    QString text_;
    bool ready_ = false;
    bool offered_ = false;
};

// Grabs a key on the root window the way a global hotkey does: while it is
// held, the whole keyboard goes to the grabbing client.
class HotkeyGrab {
public:
    explicit HotkeyGrab(const char *key_name);
    ~HotkeyGrab();
    HotkeyGrab(const HotkeyGrab &) = delete;
    HotkeyGrab &operator=(const HotkeyGrab &) = delete;

private:
    void *display_;  // the X connection that holds the grab
    unsigned char keycode_ = 0;
};

struct ToolRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end while the event loop keeps running, so that a
// tool reading the clipboard can be served by this very process.
ToolRun run_tool(const QString &program, const QStringList &arguments);

}  // namespace orvik::test
