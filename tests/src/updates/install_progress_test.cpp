// The progress events an install sends while the archive downloads.

#include "src/updates/install_progress.h"
#include "tests/support/qt_printers.h"

#include <QJsonObject>

#include <limits>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// One event as the test reads it back; total and percent are empty when the event carries JSON
// null for them.
struct Payload {
    qint64 downloaded;
    std::optional<qint64> total;
    std::optional<qint64> percent;
};

// Feeds `size` bytes to a fresh InstallProgress in chunks of `chunk`, the last one shorter, and
// keeps only the chunks for which on_chunk returned an event. Example: size 95 and chunk 10 give
// nine chunks of 10 and one of 5.
std::vector<Payload> run_progress(qint64 size, qint64 chunk, std::optional<qint64> total)
{
    native::InstallProgress progress;
    std::vector<Payload> sent;
    for (qint64 done = 0; done < size; done += chunk) {
        if (auto payload = progress.on_chunk(std::min(chunk, size - done), total)) {
            // Maps JSON null to nullopt, so a missing total or percent is not mistaken for zero.
            auto number = [&](const char *key) -> std::optional<qint64> {
                const QJsonValue v = payload->value(QLatin1StringView(key));
                return v.isNull() ? std::nullopt : std::optional<qint64>(v.toInteger());
            };
            sent.push_back(
                {payload->value(QLatin1StringView("downloaded")).toInteger(), number("total"), number("percent")});
        }
    }
    return sent;
}

TEST(InstallProgress, WithAKnownSizeSendsOneEventPerPercentStep)
{
    // 1000 bytes in 10-byte chunks against a 1000-byte total: each chunk moves the percent by
    // exactly one, so all 100 chunks send, with percent i+1 after 10*(i+1) bytes.
    const auto sent = run_progress(1000, 10, 1000);
    ASSERT_EQ(sent.size(), 100u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].percent, qint64(i + 1));
        EXPECT_EQ(sent[i].downloaded, qint64(10 * (i + 1)));
        EXPECT_EQ(sent[i].total, 1000);
    }
}

TEST(InstallProgress, SkipsChunksThatLeaveThePercentWhereItWas)
{
    // 10,000 bytes in 7-byte chunks: many chunks per percent step.
    const auto sent = run_progress(10000, 7, 10000);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().downloaded, 7) << "the first chunk always sends";
    // 7 bytes of 10,000 is 0 percent, yet that first chunk still sends.
    EXPECT_EQ(sent.front().percent, 0);
    // Each later event must raise the percent, so the chunks within one step are dropped.
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].percent, sent[i - 1].percent);
    EXPECT_EQ(sent.back().percent, 100);
    EXPECT_EQ(sent.back().downloaded, 10000);
}

TEST(InstallProgress, WithoutAUsableSizeEveryChunkSends)
{
    // An absent total and a zero total both count as no usable size: the total is echoed back as
    // given and no percent is sent.
    for (std::optional<qint64> total : {std::optional<qint64>{}, std::optional<qint64>{0}}) {
        const auto sent = run_progress(95, 10, total);
        // 95 bytes in 10-byte chunks is ten chunks, the last of 5 bytes, so the running count ends
        // at 95 rather than 100.
        ASSERT_EQ(sent.size(), 10u);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].downloaded, std::min<qint64>(95, 10 * qint64(i + 1)));
            EXPECT_EQ(sent[i].total, total);
            EXPECT_FALSE(sent[i].percent);
        }
    }
}

TEST(InstallProgress, PercentSaturatesAndNeverPassesAHundred)
{
    // A huge count against a small total must clamp to 100; multiplying it by 100 would not fit in
    // 64 bits.
    EXPECT_EQ(native::progress_percent(std::numeric_limits<std::int64_t>::max() / 2, 10), 100);
    EXPECT_EQ(native::progress_percent(1500, 1000), 100) << "a server that sends more than it announced";
    EXPECT_EQ(native::progress_percent(999, 1000), 99);
}

}  // namespace
