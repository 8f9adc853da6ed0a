// The inbox stream in the window: the time from a push reaching the service
// to its text on the dictation card, over 50 pushes, against a bare reader
// of the same stream in the same process (a blocking socket that does
// nothing but wait for the bytes: the least the delivery can cost); then an
// open stream left idle, with the resident memory and processor time it
// takes. The service runs in this process too, so the idle figures include
// its heartbeats: an upper bound for the client. Prints one line of JSON.
//   inbox_probe [IDLE_SECONDS]   (600 by default)

#include "backend_fixture.h"
#include "bench/probe_figures.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using orvik::bench::median;
using orvik::bench::residentMiB;

namespace {

constexpr int kPushes = 50;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int fail(const char *why)
{
    std::fprintf(stderr, "inbox_probe: %s\n", why);
    return 1;
}

// Reads the stream on its own thread and notes when each push's bytes arrive.
class BareReader {
public:
    BareReader(const std::string &url, const std::string &token) : client_(url)
    {
        thread_ = std::thread([this, token] {
            client_.set_read_timeout(120);
            client_.Get("/api/desktop/inbox/stream?token=" + token, httplib::Headers{},
                        [this](const char *data, std::size_t size) {
                            const std::string_view bytes(data, size);
                            if (bytes.find("event: inbox") != std::string_view::npos) {
                                last_ = Clock::now().time_since_epoch().count();
                                ++count_;
                            }
                            if (bytes.find("connected") != std::string_view::npos)
                                open_ = true;
                            return !stop_;
                        });
        });
    }
    ~BareReader()
    {
        stop_ = true;
        client_.stop();
        thread_.join();
    }
    bool open() const { return open_; }
    int count() const { return count_; }
    Clock::time_point last() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    httplib::Client client_;
    std::thread thread_;
    std::atomic<bool> stop_ = false, open_ = false;
    std::atomic<int> count_ = 0;
    std::atomic<Clock::rep> last_ = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 600;
    orvik::backend::testing::LocalBackend backend;
    qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url()));

    orvik::ui::MemoryStorage local, session;
    orvik::ui::MainController controller(nullptr, local, session);
    controller.account().setEmail(QStringLiteral("ana@example.com"));
    controller.account().setDeviceName(QStringLiteral("Bench PC"));
    controller.account().signIn();
    if (!orvik::test::spin_until([&] { return controller.account().signedIn(); }, 10s))
        return fail("sign-in did not finish");
    const auto streamOpen = [&] {
        const orvik::ui::InboxStream *stream = controller.inbox().stream();
        return stream && stream->state() == orvik::ui::InboxStream::State::Open;
    };
    if (!orvik::test::spin_until(streamOpen, 10s))
        return fail("the window's stream did not open");
    BareReader bare(backend.url(), controller.account().sessionToken().toStdString());
    if (!orvik::test::spin_until([&] { return bare.open(); }, 10s))
        return fail("the bare reader's stream did not open");

    std::vector<double> window, baseline;
    for (int i = 0; i < kPushes; ++i) {
        const std::string text = "pushed dictation number " + std::to_string(i);
        const int seen = bare.count();
        // The push is sent from another thread so that this one is free to
        // take the text as soon as it comes.
        const Clock::time_point start = Clock::now();
        std::thread sender([&] {
            backend.post_json("/admin/push", {{"text", text}, {"device", "Bench phone"}, {"lang", "en"}},
                              backend.context().admin_token);
        });
        const bool shown = orvik::test::spin_until(
            [&] { return controller.cardState().transcript == QString::fromStdString(text); }, 10s);
        const Clock::time_point onCard = Clock::now();
        sender.join();
        if (!shown || !orvik::test::spin_until([&] { return bare.count() > seen; }, 10s))
            return fail("a push did not arrive");
        window.push_back(msSince(start, onCard));
        baseline.push_back(msSince(start, bare.last()));
    }

    // Idle, with the stream open: the first minute settles, the rest is measured.
    const auto idle = [&](int seconds) {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const int settle = std::min(60, idleSeconds / 10);
    idle(settle);
    const double residentBefore = residentMiB(), cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    idle(idleSeconds - settle);
    const double cpuPercent = 100.0 * (cpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    const double residentAfter = residentMiB();
    if (!streamOpen())
        return fail("the stream did not stay open while idle");

    const QJsonObject result{
        {"pushes", kPushes},
        {"push_to_card_ms", median(window)},
        {"push_to_card_worst_ms", *std::max_element(window.begin(), window.end())},
        {"bare_reader_ms", median(baseline)},
        {"idle_seconds", idleSeconds - settle},
        {"idle_cpu_percent", cpuPercent},
        {"resident_before_mib", residentBefore},
        {"resident_after_mib", residentAfter},
    };
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
