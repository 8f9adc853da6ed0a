// A bounded load test of a real orvik-backend process on loopback: for a
// fixed time it drives, all at once, device sign-ins (each waiting for and
// getting the owner's confirmation), transcriptions of a short recording,
// History pages, and a set of inbox streams held open for the whole run.
// It reports requests per second, errors by status and latency percentiles
// per kind of request, and the backend's peak resident memory (VmHWM).
//
//   backend_load_bench --backend PATH --recording WAV [--seconds 20]
//                      [--streams 100] [--transcribers 2] [--history-readers 4]
//                      [--sign-in-workers 2] [--out FILE.json]
//
// Every client comes from its own loopback address (127.0.x.y), the way
// separate computers would: the backend counts sign-in attempts and
// connections per address. The backend is stopped at the end, also when the
// run fails; it dies with this program if this program is killed.

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
using Json = nlohmann::json;

struct Options {
    std::string backend;
    std::string recording;
    double seconds = 20;
    int streams = 100;
    int transcribers = 2;
    int history_readers = 4;
    int sign_in_workers = 2;
    std::string out;
};

std::optional<Options> parse_options(int argc, char **argv)
{
    Options o;
    // Arguments are read as name–value pairs. A trailing name without a value is left for the
    // check after the loop.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        // The whole value must parse and be above zero: "20x" and "0" are both rejected.
        auto number = [&](auto &into) {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), into);
            return ec == std::errc() && end == value.data() + value.size() && into > 0;
        };
        bool ok = true;
        if (name == "--backend")
            o.backend = value;
        else if (name == "--recording")
            o.recording = value;
        else if (name == "--out")
            o.out = value;
        else if (name == "--seconds")
            ok = number(o.seconds);
        else if (name == "--streams")
            ok = number(o.streams);
        else if (name == "--transcribers")
            ok = number(o.transcribers);
        else if (name == "--history-readers")
            ok = number(o.history_readers);
        else if (name == "--sign-in-workers")
            ok = number(o.sign_in_workers);
        else
            ok = false;
        if (!ok) {
            std::cerr << "backend_load_bench: bad option " << name << " " << value << "\n";
            return std::nullopt;
        }
    }
    // An odd count of arguments means a name without a value. That, or no --backend or
    // --recording, prints the usage.
    if ((argc - 1) % 2 != 0 || o.backend.empty() || o.recording.empty()) {
        std::cerr << "usage: backend_load_bench --backend PATH --recording WAV [--seconds N] [--streams N]\n"
                     "       [--transcribers N] [--history-readers N] [--sign-in-workers N] [--out FILE]\n";
        return std::nullopt;
    }
    return o;
}

// ---------------------------------------------------------------------------
// The backend process.

class BackendProcess {
public:
    // Runs the backend with its stdout on a pipe and its stderr in backend.log, then waits up to
    // 60 s for the first line it prints, which holds the URL.
    BackendProcess(const std::string &exe, const std::filesystem::path &data_dir)
    {
        int out[2];
        // O_CLOEXEC closes both original pipe ends at exec. The stdout copy made by dup2 lacks the
        // flag, so only the backend's stdout holds the write end, and reads see end-of-file once
        // it exits.
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string log = (data_dir / "backend.log").string();
        pid_ = fork();
        if (pid_ == 0) {
            // Dies with the load test, whatever ends it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            // If the log cannot be opened, the child keeps this program's stderr.
            if (FILE *err = std::fopen(log.c_str(), "w"))
                dup2(fileno(err), STDERR_FILENO);
            const std::string data = (data_dir / "data").string();
            // Port 0 lets the backend choose a free port, which it reports in its ready line.
            execl(exe.c_str(), exe.c_str(), "--data", data.c_str(), "--port", "0", static_cast<char *>(nullptr));
            // Reached only if exec failed. _exit skips exit handlers and stdio buffers copied from
            // this process by fork.
            _exit(127);
        }
        // The parent closes its write end in both cases: after a failed fork, and before reading,
        // so a backend that dies gives end-of-file instead of a hang.
        close(out[1]);
        if (pid_ < 0) {
            close(out[0]);
            throw std::runtime_error("fork failed");
        }
        // The one line it prints once it is ready: "orvik-backend listening on URL".
        std::string line;
        const auto deadline = SteadyClock::now() + std::chrono::seconds(60);
        // Reads until a line break, or until the deadline, a poll timeout, end-of-file or a read
        // error ends the wait.
        while (line.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            pollfd p{out[0], POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            char buffer[256];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        const std::string prefix = "orvik-backend listening on ";
        // A missing prefix or an unfinished line both count as a failed start, and stop() reaps or
        // kills the child first.
        if (!line.starts_with(prefix) || line.find('\n') == std::string::npos) {
            stop();
            throw std::runtime_error("orvik-backend did not start (see " + log + ")");
        }
        // The URL is the text between the prefix and the first line break. Anything read after
        // that line is dropped.
        url_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
    }
    ~BackendProcess() { stop(); }
    BackendProcess(const BackendProcess &) = delete;
    BackendProcess &operator=(const BackendProcess &) = delete;

    const std::string &url() const { return url_; }

    // Peak resident memory so far, in KiB, from /proc/PID/status.
    long peak_rss_kib() const
    {
        // VmHWM is given in kB after spaces that strtol skips. It returns -1 when the process or
        // the line is gone, for example after stop().
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("VmHWM:"))
                return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

    // SIGTERM, then SIGKILL if it has not gone within ten seconds; true when
    // it went on SIGTERM with status 0.
    bool stop()
    {
        // Setting pid_ to -1 afterwards lets stop run twice, once explicitly and once from the
        // destructor, without signalling a reused pid.
        if (pid_ <= 0)
            return true;
        kill(pid_, SIGTERM);
        int status = 0;
        bool clean = false;
        const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
        for (;;) {
            // Polls with WNOHANG every 20 ms, so the ten-second limit can be enforced.
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                break;
            }
            // A waitpid error, for example a child already reaped, ends the wait without killing
            // anything.
            if (done < 0)
                break;
            if (SteadyClock::now() > deadline) {
                // After SIGKILL the wait blocks until the child is reaped, and clean stays false.
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
        return clean;
    }

private:
    pid_t pid_ = -1;
    std::string url_;
};

// ---------------------------------------------------------------------------
// Requests.

struct Response {
    long status = 0;  // 0: no HTTP answer
    std::string body;
    std::string error;
    // Wall time of the whole transfer, measured around curl_easy_perform.
    double ms = 0;
};

struct CurlDeleter {
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};

// The libcurl write callback. It returns the full byte count, because any other value makes curl
// abort the transfer.
size_t collect(char *data, size_t size, size_t items, void *into)
{
    static_cast<std::string *>(into)->append(data, size * items);
    return size * items;
}

// One client: a connection it reuses, from one loopback address.
class Client {
public:
    // One easy handle per client is reused for every request, which lets curl keep its connection
    // between them.
    Client(std::string base, std::string from) : base_(std::move(base)), from_(std::move(from)), easy_(curl_easy_init())
    {
    }

    // Takes effect at the next request, which sets CURLOPT_INTERFACE again.
    void move_to(std::string from) { from_ = std::move(from); }

    Response get(const std::string &path, const std::string &token = {})
    {
        return perform(path, token, false, [](CURL *) {});
    }

    Response post_json(const std::string &path, const Json &body, const std::string &token = {})
    {
        const std::string text = body.dump();
        return perform(path, token, true, [&](CURL *h) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.c_str());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(text.size()));
        });
    }

    Response post_recording(const std::string &path, const std::string &wav, const std::string &token)
    {
        // The mime tree belongs to this handle's request and is freed when this function returns,
        // after perform has used it.
        std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(easy_.get()));
        const auto field = [&](const char *name, const char *value) {
            curl_mimepart *part = curl_mime_addpart(mime.get());
            curl_mime_name(part, name);
            curl_mime_data(part, value, CURL_ZERO_TERMINATED);
        };
        // Clean mode with store_history makes every transcription also write a History item.
        field("mode", "clean");
        field("target_language", "en");
        field("store_history", "true");
        curl_mimepart *file = curl_mime_addpart(mime.get());
        curl_mime_name(file, "file");
        curl_mime_filename(file, "speech.wav");
        curl_mime_type(file, "audio/wav");
        curl_mime_data(file, wav.data(), wav.size());
        // No JSON content type is set here; curl writes the multipart content type itself.
        return perform(path, token, false, [&](CURL *h) { curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get()); });
    }

private:
    template <typename Setup>
    Response perform(const std::string &path, const std::string &token, bool json, Setup setup)
    {
        CURL *h = easy_.get();
        // The reset clears options left over from the previous request, such as a mime post or
        // POST fields, but keeps the handle's open connections.
        curl_easy_reset(h);
        Response r;
        // An empty "Expect:" header stops curl from sending Expect: 100-continue on larger bodies
        // and waiting for the server's go-ahead.
        curl_slist *headers = curl_slist_append(nullptr, "Expect:");
        if (json)
            headers = curl_slist_append(headers, "Content-Type: application/json");
        if (!token.empty())
            headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
        std::unique_ptr<curl_slist, SlistDeleter> list(headers);
        const std::string url = base_ + path;
        // The "host!" prefix makes curl bind the request's source to that address, so each client
        // appears as its own computer.
        const std::string interface = "host!" + from_;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_INTERFACE, interface.c_str());
        // CURLOPT_NOSIGNAL keeps curl from using signals for timeouts, which many threads of this
        // program would otherwise share.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // No request can hang the run for more than 120 s.
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
        setup(h);
        const auto started = SteadyClock::now();
        const CURLcode rc = curl_easy_perform(h);
        r.ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
        // The status is read even after a failure and then set to 0 on any curl error, so 0 always
        // means no complete answer.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
        if (rc != CURLE_OK) {
            r.status = 0;
            r.error = curl_easy_strerror(rc);
        }
        return r;
    }

    std::string base_;
    std::string from_;
    std::unique_ptr<CURL, CurlDeleter> easy_;
};

// ---------------------------------------------------------------------------
// What was measured, per kind of request.

class Tally {
public:
    // Every request is counted. Latencies are kept only for successes; failures are counted by
    // HTTP status, or as "no answer" with curl's message.
    void add(const std::string &kind, const Response &r, bool ok)
    {
        std::lock_guard lock(mutex_);
        Kind &k = kinds_[kind];
        ++k.count;
        if (ok) {
            k.ok_ms.push_back(r.ms);
        } else {
            ++k.errors[r.status == 0 ? "no answer (" + r.error + ")" : std::to_string(r.status)];
        }
    }

    Json report(double seconds) const
    {
        std::lock_guard lock(mutex_);
        Json out = Json::object();
        // Each kind is copied, so sorting leaves the stored data as it was and report stays const.
        for (auto [name, k] : kinds_) {
            std::ranges::sort(k.ok_ms);
            const auto percentile = [&](double p) -> double {
                if (k.ok_ms.empty())
                    return 0;
                // Nearest rank with rounding. For 10 values, p90 is 0.9 × 9 + 0.5 = 8.6, so index
                // 8, the ninth smallest; p50 is index 5.
                const auto index = static_cast<std::size_t>(p / 100 * static_cast<double>(k.ok_ms.size() - 1) + 0.5);
                return k.ok_ms[std::min(index, k.ok_ms.size() - 1)];
            };
            out[name] = {{"requests", k.count},
                         {"succeeded", k.ok_ms.size()},
                         {"per_second", static_cast<double>(k.ok_ms.size()) / seconds},
                         {"errors", k.errors},
                         {"p50_ms", percentile(50)},
                         {"p90_ms", percentile(90)},
                         {"p99_ms", percentile(99)},
                         {"max_ms", k.ok_ms.empty() ? 0 : k.ok_ms.back()}};
        }
        return out;
    }

private:
    struct Kind {
        std::size_t count = 0;
        std::vector<double> ok_ms;
        std::map<std::string, std::size_t> errors;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

// The loopback address of client `index` of a block of clients:
// 127.<block>.<index / 250>.<index % 250 + 1>. Block 0 is left out, so no
// client shares 127.0.0.1 with the owner's admin requests.
std::string address(int block, int index)
{
    // For example, address(3, 260) is 127.3.1.11. The last part runs from 1 to 250, so it is never
    // 0.
    return "127." + std::to_string(block) + "." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string field(const Response &r, const char *name)
{
    // Parsing does not throw: a body that is not JSON, a missing field or a field that is not a
    // string all give "".
    const Json body = Json::parse(r.body, nullptr, false);
    return body.is_object() && body.contains(name) && body[name].is_string() ? body[name].get<std::string>() : "";
}

// ---------------------------------------------------------------------------
// An inbox stream held open until the run ends. Its latency is the time to
// the server's greeting; it counts as held when it was still open at the end.

struct StreamState {
    // Shared by the two curl callbacks of one stream, on that stream's thread.
    std::atomic_bool *stop = nullptr;
    bool greeted = false;
    SteadyClock::time_point started;
    double greeting_ms = 0;
    std::size_t events = 0;

    // The first chunk of any kind marks the greeting time. Each "event: inbox" found in a chunk
    // counts as one event.
    static size_t write(char *data, size_t size, size_t items, void *self)
    {
        auto *s = static_cast<StreamState *>(self);
        const std::string_view chunk(data, size * items);
        if (!s->greeted) {
            s->greeted = true;
            s->greeting_ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - s->started).count();
        }
        for (std::size_t at = chunk.find("event: inbox"); at != std::string_view::npos;
             at = chunk.find("event: inbox", at + 1))
            ++s->events;
        return size * items;
    }
    // Curl calls this during the transfer, even when no data arrives. Returning 1 aborts it with
    // CURLE_ABORTED_BY_CALLBACK, which ends the stream soon after stop is set.
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<StreamState *>(self)->stop->load() ? 1 : 0;
    }
};

struct StreamOutcome {
    Response response;
    bool held_to_end = false;
    std::size_t events = 0;
};

StreamOutcome hold_stream(const std::string &base, const std::string &from, const std::string &token,
                          std::atomic_bool &stop)
{
    std::unique_ptr<CURL, CurlDeleter> easy(curl_easy_init());
    CURL *h = easy.get();
    StreamState state{.stop = &stop, .started = SteadyClock::now()};
    // The session token goes in the query string, not in an Authorization header.
    const std::string url = base + "/api/desktop/inbox/stream?token=" + token;
    const std::string interface = "host!" + from;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_INTERFACE, interface.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &StreamState::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    // Progress calls are off by default; without this the stop check never runs.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &StreamState::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    const CURLcode rc = curl_easy_perform(h);
    StreamOutcome out;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.response.status);
    // The latency is the time to the greeting, or 0 if none came.
    out.response.ms = state.greeting_ms;
    out.events = state.events;
    // Ended by this program at the end of the run: held all along.
    out.held_to_end = rc == CURLE_ABORTED_BY_CALLBACK && out.response.status == 200 && state.greeted;
    // An error text is kept only when there was no HTTP answer at all, so failures are tallied as
    // "no answer (…)".
    if (rc != CURLE_OK && !out.held_to_end && out.response.status == 0)
        out.response.error = curl_easy_strerror(rc);
    return out;
}

// ---------------------------------------------------------------------------

int run(const Options &o)
{
    // The recording is read first, so a bad path fails before any backend is started.
    const std::string wav = read_file(o.recording);
    char pattern[] = "/tmp/orvik-backend-load-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path dir = pattern;
    // The guard removes the temporary directory however run ends. It is declared before backend,
    // so the backend is destroyed, and stopped, before the directory goes.
    struct RemoveDir {
        std::filesystem::path dir;
        ~RemoveDir()
        {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remove_dir{dir};

    BackendProcess backend(o.backend, dir);
    const std::string base = backend.url();
    // The backend writes this file under its data directory. Trailing line breaks are cut; a file
    // holding only line breaks becomes empty, because npos + 1 is 0.
    std::string admin_token = read_file((dir / "data" / "admin-token").string());
    admin_token.erase(admin_token.find_last_not_of("\r\n") + 1);

    // Accounts signed in before the clock starts, each from its own address:
    // the desktop users whose streams, dictations and History pages make the
    // load. Twenty of them keep every user under the dictation quota.
    constexpr int kUsers = 20;
    std::vector<std::string> users;
    for (int i = 0; i < kUsers; ++i) {
        Client setup(base, address(1, i));
        const Response r = setup.post_json(
            "/api/auth/devices/register",
            {{"email", "user" + std::to_string(i) + "@load.example"}, {"device_name", "Desk"}, {"platform", "linux"}});
        // Each first device for a new address must be signed in at once, or there is no token to
        // load the server with.
        if (r.status != 200 || field(r, "status") != "signed_in")
            throw std::runtime_error("setting up an account failed: " + std::to_string(r.status) + " " + r.body);
        users.push_back(field(r, "session_token"));
    }
    // Each user's History starts with 60 items (pushed as phone dictations,
    // before any stream is open).
    Client admin(base, "127.0.0.1");
    for (int i = 0; i < kUsers; ++i) {
        for (int n = 0; n < 60; ++n) {
            const Response r =
                admin.post_json("/admin/push",
                                {{"text", "a dictation of about average length, number " + std::to_string(n)},
                                 {"email", "user" + std::to_string(i) + "@load.example"}},
                                admin_token);
            if (r.status != 200)
                throw std::runtime_error("seeding History failed: " + std::to_string(r.status) + " " + r.body);
        }
    }
    // The sign-in workers' accounts exist already, so every sign-in is a
    // further device that waits for its owner.
    std::vector<std::string> sign_in_emails;
    // Each owner's first device is registered here, from block 2, so later sign-ins in the run
    // need confirmation.
    for (int w = 0; w < o.sign_in_workers; ++w) {
        sign_in_emails.push_back("owner" + std::to_string(w) + "@load.example");
        Client setup(base, address(2, w));
        const Response r =
            setup.post_json("/api/auth/devices/register", {{"email", sign_in_emails.back()}, {"device_name", "First"}});
        if (r.status != 200)
            throw std::runtime_error("setting up a sign-in account failed: " + r.body);
    }

    Tally tally;
    std::atomic_bool stop{false};
    std::vector<std::thread> threads;
    std::mutex streams_mutex;
    std::vector<StreamOutcome> stream_outcomes;

    const auto started = SteadyClock::now();
    // One thread per stream, all started at once. Users are shared round-robin: 100 streams give 5
    // per user.
    for (int s = 0; s < o.streams; ++s) {
        threads.emplace_back([&, s] {
            StreamOutcome outcome = hold_stream(base, address(3, s), users[static_cast<std::size_t>(s) % kUsers], stop);
            std::lock_guard lock(streams_mutex);
            stream_outcomes.push_back(std::move(outcome));
        });
    }
    for (int w = 0; w < o.transcribers; ++w) {
        threads.emplace_back([&, w] {
            Client client(base, address(4, w));
            // Workers start at their own index and step by the worker count. With 2 workers,
            // worker 0 uses users 0, 2, 4, … and worker 1 uses users 1, 3, 5, ….
            for (std::size_t n = static_cast<std::size_t>(w); !stop; n += static_cast<std::size_t>(o.transcribers)) {
                const Response r = client.post_recording("/api/desktop/transcribe", wav, users[n % kUsers]);
                // A 200 without a job_id does not count as success.
                tally.add("transcribe", r, r.status == 200 && !field(r, "job_id").empty());
            }
        });
    }
    for (int w = 0; w < o.history_readers; ++w) {
        threads.emplace_back([&, w] {
            Client client(base, address(5, w));
            // Each reader steps through all users one by one, starting at its own index.
            for (std::size_t n = static_cast<std::size_t>(w); !stop; ++n) {
                const Response r = client.get("/api/desktop/history?limit=50", users[n % kUsers]);
                tally.add("history page", r, r.status == 200);
            }
        });
    }
    for (int w = 0; w < o.sign_in_workers; ++w) {
        threads.emplace_back([&, w] {
            // At most 10 attempts a minute per address: a fresh address
            // after every 10, from a block of this worker's own.
            Client client(base, address(6 + 4 * w, 0));
            Client owner(base, "127.0.0.1");
            for (int n = 0; !stop; ++n) {
                client.move_to(address(6 + 4 * w, n / 10));
                const Response reg = client.post_json("/api/auth/devices/register",
                                                      {{"email", sign_in_emails[static_cast<std::size_t>(w)]},
                                                       {"device_name", "Laptop " + std::to_string(n)},
                                                       {"platform", "linux"}});
                // Only a registration that waits for confirmation counts as success, and only then
                // do the confirmation and session check follow.
                const bool waiting = reg.status == 200 && field(reg, "status") == "verification_required";
                tally.add("sign-in: register", reg, waiting);
                if (!waiting)
                    continue;
                const Response confirmed = owner.post_json(
                    "/admin/confirm", {{"email", sign_in_emails[static_cast<std::size_t>(w)]}}, admin_token);
                tally.add("sign-in: owner confirms", confirmed, confirmed.status == 200);
                // The session check uses the token from the registration, on the new device's own
                // address.
                const Response session = client.get("/api/auth/session", field(reg, "session_token"));
                tally.add("sign-in: session check", session, session.status == 200);
            }
        });
    }

    // The run ends by itself after the set time.
    const auto end = started + std::chrono::duration<double>(o.seconds);
    while (SteadyClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Read while the backend still runs. After stop() the /proc entry is gone.
    const long peak_kib = backend.peak_rss_kib();
    // Worker loops end after their current request, and streams end at their next progress call.
    stop = true;
    for (auto &t : threads)
        t.join();
    // The elapsed time includes joining, so it is at least the set time.
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - started).count();
    // The backend is stopped only after every client has finished.
    const bool clean_exit = backend.stop();

    Json report;
    report["seconds"] = elapsed;
    report["kinds"] = tally.report(elapsed);
    std::size_t held = 0;
    Tally stream_tally;
    // Streams are tallied separately, after the run. Their rate is set to null below, because a
    // held stream is not a request rate.
    for (const auto &s : stream_outcomes) {
        held += s.held_to_end ? 1 : 0;
        stream_tally.add("inbox stream", s.response, s.held_to_end);
    }
    report["kinds"]["inbox stream"] = stream_tally.report(elapsed)["inbox stream"];
    report["kinds"]["inbox stream"]["per_second"] = nullptr;
    report["streams_requested"] = o.streams;
    report["streams_held_to_end"] = held;
    report["backend_peak_rss_kib"] = peak_kib;
    report["backend_clean_exit"] = clean_exit;

    std::printf("%-24s %9s %9s %9s %9s %9s %9s  %s\n", "request", "ok", "per s", "p50 ms", "p90 ms", "p99 ms", "max ms",
                "errors");
    // A null rate prints as "-", and errors print as "status xcount" pairs.
    for (const auto &[name, k] : report["kinds"].items()) {
        std::string errors;
        for (const auto &[status, count] : k["errors"].items())
            errors += (errors.empty() ? "" : ", ") + status + " x" + std::to_string(count.get<std::size_t>());
        std::printf("%-24s %9zu %9s %9.1f %9.1f %9.1f %9.1f  %s\n", name.c_str(), k["succeeded"].get<std::size_t>(),
                    k["per_second"].is_null() ? "-"
                                              : std::to_string(std::lround(k["per_second"].get<double>())).c_str(),
                    k["p50_ms"].get<double>(), k["p90_ms"].get<double>(), k["p99_ms"].get<double>(),
                    k["max_ms"].get<double>(), errors.empty() ? "none" : errors.c_str());
    }
    std::printf("inbox streams held open to the end: %zu of %d (latency: time to the server's greeting)\n", held,
                o.streams);
    std::printf("backend peak resident memory (VmHWM): %.1f MiB; stopped cleanly on SIGTERM: %s\n",
                static_cast<double>(peak_kib) / 1024, clean_exit ? "yes" : "no");
    std::printf("run: %.1f s on loopback\n", elapsed);
    // The JSON report is written only when --out was given.
    if (!o.out.empty())
        std::ofstream(o.out) << report.dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const auto options = parse_options(argc, argv);
    if (!options)
        return 2;
    // Writing to a socket the peer has closed then returns an error instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    // Global curl setup is done once, before any thread makes a handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    try {
        // A run that throws returns 1, and bad options return 2. Unwinding through run stops the
        // backend and removes the directory.
        return run(*options);
    } catch (const std::exception &e) {
        std::cerr << "backend_load_bench: " << e.what() << "\n";
        return 1;
    }
}
