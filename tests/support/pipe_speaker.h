#pragma once
// Speaks into the test microphone: writes 16 kHz s16le samples into the
// PulseAudio pipe source's FIFO at real-time pace (tests/support/
// with-pulseaudio) — silence, then the given samples after `startMs`, then
// silence until destroyed.

#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvik::test {

class PipeSpeaker {
public:
    static constexpr int kRate = 16000;

    PipeSpeaker(const QString &fifo, std::vector<std::int16_t> speech, int startMs)
    {
        thread_ = std::thread([this, fifo, speech = std::move(speech), startMs] {
            // Non-blocking: the server stops reading a source nobody records
            // from, and a blocked write could never see `stop_`.
            const int out = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (out < 0)
                return;
            const auto start = std::chrono::steady_clock::now();
            const long long first = static_cast<long long>(startMs) * kRate / 1000;
            long long written = 0;  // samples
            while (!stop_) {
                std::vector<std::int16_t> block(320);  // 20 ms
                for (std::size_t i = 0; i < block.size(); ++i) {
                    const long long n = written + static_cast<long long>(i) - first;
                    if (n >= 0 && n < static_cast<long long>(speech.size()))
                        block[i] = speech[static_cast<std::size_t>(n)];
                }
                writeAll(out, block);
                written += static_cast<long long>(block.size());
                written_ = written;
                std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / kRate));
            }
            ::close(out);
        });
    }
    ~PipeSpeaker()
    {
        stop_ = true;
        thread_.join();
    }
    PipeSpeaker(const PipeSpeaker &) = delete;
    PipeSpeaker &operator=(const PipeSpeaker &) = delete;

    // How much has gone into the FIFO so far, silence included.
    std::chrono::milliseconds written() const { return std::chrono::milliseconds(written_ * 1000 / kRate); }

private:
    void writeAll(int fd, const std::vector<std::int16_t> &block)
    {
        const auto *data = reinterpret_cast<const char *>(block.data());
        std::size_t left = block.size() * sizeof(std::int16_t);
        while (left > 0 && !stop_) {
            const ssize_t n = ::write(fd, data, left);
            if (n > 0) {
                data += n;
                left -= static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<long long> written_{0};  // samples
    std::thread thread_;
};

}  // namespace orvik::test
