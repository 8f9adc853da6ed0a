// Time from a paste_into_active_window call to the text arriving in a text
// field of another process, on a real X session (run it under
// tests/support/with-desktop). The baseline is the same clipboard staged by
// this process and the paste shortcut sent by xdotool, the usual shell way.
// The command's own 30 ms wait before the shortcut is part of its figure.

#include "src/wiring/native_layer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

// Polls done while handling events in 5 ms slices with 100 µs sleeps, giving false after limit_ms;
// the events matter because the peer's reports arrive through readyReadStandardOutput.
bool spin_until(const std::function<bool()> &done, int limit_ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

// The text field peer of the desktop tests, reporting its text on stdout.
class Peer {
public:
    Peer()
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            // Output may arrive in pieces, so it is buffered and only complete lines are parsed; a
            // "text " line carries the field's text as base64.
            pending_ += process_.readAllStandardOutput();
            qsizetype end;
            while ((end = pending_.indexOf('\n')) >= 0) {
                const QByteArray line = pending_.left(end);
                pending_.remove(0, end + 1);
                if (line == "ready")
                    ready_ = true;
                else if (line.startsWith("text "))
                    text_ = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
            }
        });
        process_.start(QStringLiteral(ORVIK_TEXT_FIELD_PEER), {QStringLiteral("Paste bench peer")});
        // Blocks until the peer says ready or the wait times out; ready() tells which.
        spin_until([this] { return ready_; });
    }
    ~Peer()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(2000);
    }
    void clear()
    {
        // Empties the field, then waits until the peer reports empty text, so the next wait_text
        // sees only the new paste.
        process_.write("set \n");
        spin_until([this] { return text_.isEmpty(); });
    }
    bool wait_text(const QString &expected)
    {
        return spin_until([&] { return text_ == expected; });
    }
    bool ready() const { return ready_; }

private:
    QProcess process_;
    QByteArray pending_;
    QString text_;
    bool ready_ = false;
};

Peer &peer()
{
    // Started on first use by either benchmark and shared by both until the process exits.
    static Peer instance;
    return instance;
}

void BM_PasteIntoActiveWindow(benchmark::State &state)
{
    orvik::native::NativeLayer layer;
    if (!peer().ready()) {
        state.SkipWithError("the text field peer did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // Clearing the field and building the text stay outside the measured time.
        state.PauseTiming();
        peer().clear();
        const QString text = QStringLiteral("dictated text %1").arg(++round);
        state.ResumeTiming();

        std::optional<orvik::bridge::Result> reply;
        layer.bridge().invoke(QStringLiteral("paste_into_active_window"), {{"text", text}},
                              [&](orvik::bridge::Result r) { reply = std::move(r); });
        // A round counts only if the text arrives, the bridge replies, and the reply reports
        // success.
        if (!peer().wait_text(text) || !spin_until([&] { return reply.has_value(); }) || !*reply) {
            state.SkipWithError("the paste did not land");
            return;
        }
    }
}
BENCHMARK(BM_PasteIntoActiveWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_ClipboardAndXdotoolBaseline(benchmark::State &state)
{
    if (!peer().ready()) {
        state.SkipWithError("the text field peer did not start");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        peer().clear();
        const QString text = QStringLiteral("baseline text %1").arg(++round);
        state.ResumeTiming();

        // The baseline stages the clipboard in this process, then xdotool sends the paste
        // shortcut.
        QGuiApplication::clipboard()->setText(text);
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+v")});
        if (!peer().wait_text(text)) {
            state.SkipWithError("the baseline paste did not land");
            return;
        }
        // Waiting for xdotool to exit keeps the QProcess from being destroyed while running; this
        // wait is inside the timed region.
        spin_until([&] { return xdotool.state() == QProcess::NotRunning; });
    }
}
BENCHMARK(BM_ClipboardAndXdotoolBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char **argv)
{
    // The clipboard and the event processing both need a GUI application object before any
    // benchmark runs.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
