// Versions, the release manifest, progress events and the update log.

#include "src/updates/install_progress.h"
#include "src/updates/release_manifest.h"
#include "src/updates/update_config.h"
#include "src/updates/update_log.h"
#include "src/updates/version.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

using namespace orvik;
using native::parse_version;

namespace {

// Each pair must parse and compare strictly in both directions; checking > as well as < catches an
// operator that does not mirror the other. The cases cover a pre-release below its release,
// numeric fields compared as numbers (0.9.9 < 0.10.0, beta.2 < beta.11), a shorter pre-release
// below a longer one with the same start (alpha < alpha.1), and a numeric identifier below an
// alphanumeric one (alpha.1 < alpha.beta).
TEST(Version, OrdersReleasesAndPreReleases)
{
    struct Case {
        const char *lower;
        const char *higher;
    };
    const Case cases[] = {
        {"0.5.1-beta", "0.5.1"},           {"0.5.1", "0.6.0"},
        {"0.5.1-beta", "0.6.0"},           {"0.9.9", "0.10.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},  {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"}, {"1.0.0-beta", "1.0.0-rc.1"},
        {"1.0.0-rc.1", "1.0.0"},           {"1.99.99", "2.0.0-alpha"},
    };
    for (const auto &c : cases) {
        auto lower = parse_version(QString::fromLatin1(c.lower));
        auto higher = parse_version(QString::fromLatin1(c.higher));
        // ASSERT ends the test on a parse failure, so the dereferences below never touch an empty
        // optional.
        ASSERT_TRUE(lower && higher) << c.lower << " / " << c.higher;
        EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
        EXPECT_GT(*higher, *lower) << c.higher << " > " << c.lower;
    }
}

// A leading v and anything after + must not change the parsed value, so all three texts must equal
// plain 0.6.0.
TEST(Version, IgnoresALeadingVAndBuildMetadata)
{
    for (const char *same : {"v0.6.0", "0.6.0+build.7", "v0.6.0+20240101"})
        EXPECT_EQ(parse_version(QString::fromLatin1(same)), parse_version(QStringLiteral("0.6.0"))) << same;
}

// Each text breaks one rule: empty, not numeric, two or four fields, a leading zero in a numeric
// field or a numeric pre-release identifier, an empty pre-release or identifier, and a major field
// beyond 64-bit range.
TEST(Version, RefusesTextsThatAreNotVersions)
{
    for (const char *bad :
         {"", "latest", "0.6", "0.6.0.1", "01.2.3", "1.2.3-", "1.2.3-beta..1", "1.2.3-01", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(QString::fromLatin1(bad))) << bad;
}

// In order, the cases check that: a platforms entry matching the key wins over the top level; a
// platforms map without the key falls back to the top level; no map at all uses the top level; no
// top-level url and no matching entry gives no download; and a matching entry without a signature
// gives no download.
TEST(ReleaseManifest, PrefersThisPlatformsEntryOverTheTopLevelOne)
{
    struct Case {
        const char *json;
        const char *url;  // nullptr: no download for this platform
    };
    const Case cases[] = {
        {R"({"version":"0.6.0","url":"top","signature":"s0",
             "platforms":{"linux-test":{"url":"mine","signature":"s1"},"darwin-aarch64":{"url":"other","signature":"s2"}}})",
         "mine"},
        {R"({"version":"0.6.0","url":"top","signature":"s0","platforms":{"darwin-aarch64":{"url":"other","signature":"s2"}}})",
         "top"},
        {R"({"version":"0.6.0","url":"top","signature":"s0"})", "top"},
        {R"({"version":"0.6.0","platforms":{"darwin-aarch64":{"url":"other","signature":"s2"}}})", nullptr},
        {R"({"version":"0.6.0","platforms":{"linux-test":{"url":"mine"}}})", nullptr},
    };
    for (const auto &c : cases) {
        // The platform key is passed in, so the result does not depend on the machine running the
        // test.
        auto release = native::parse_release_manifest(c.json, QStringLiteral("linux-test"));
        ASSERT_TRUE(release) << c.json;
        EXPECT_EQ(release->version, QStringLiteral("0.6.0"));
        if (c.url) {
            // value_or with an empty download makes a missing download fail the comparison instead
            // of dereferencing an empty optional.
            EXPECT_EQ(release->download.value_or(native::ReleaseDownload{}).url, QString::fromLatin1(c.url)) << c.json;
        } else {
            EXPECT_FALSE(release->download) << c.json;
        }
    }
}

TEST(ReleaseManifest, ReadsNotesAndDateAndIgnoresUnknownMembers)
{
    auto release = native::parse_release_manifest(
        R"({"version":"0.6.0","notes":"Faster","pub_date":"2024-05-01T10:00:00Z","url":"u","signature":"s","extra":[1]})",
        QStringLiteral("linux-test"));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->notes, QStringLiteral("Faster"));
    EXPECT_EQ(release->pub_date, QStringLiteral("2024-05-01T10:00:00Z"));
}

// The manifest must be a JSON object whose version is a string. An empty text, non-JSON text, an
// array, a missing version and a numeric version are all refused.
TEST(ReleaseManifest, RefusesManifestsWithoutAVersion)
{
    for (const char *bad : {"", "not json", "[1,2]", R"({"url":"u","signature":"s"})", R"({"version":6})"})
        EXPECT_FALSE(native::parse_release_manifest(bad, QStringLiteral("linux-test"))) << bad;
}

TEST(ReleaseManifest, NamesThisPlatformByKernelAndArchitecture)
{
    // Only the prefix is checked, so the test holds on a Linux runner of any architecture.
    EXPECT_TRUE(native::manifest_platform_key().startsWith(QLatin1StringView("linux-")));
}

// One decoded progress event. total and percent are empty when the event carries null for them.
struct Payload {
    qint64 downloaded;
    std::optional<qint64> total;
    std::optional<qint64> percent;
};

// Feeds size bytes to a fresh InstallProgress in chunks of chunk bytes, the last one shorter (95
// bytes in chunks of 10 gives nine chunks of 10 and one of 5). It keeps only the events that
// on_chunk returns. downloaded is read from each event rather than summed here, so the tests check
// the running total that InstallProgress keeps.
std::vector<Payload> run_progress(qint64 size, qint64 chunk, std::optional<qint64> total)
{
    native::InstallProgress progress;
    std::vector<Payload> sent;
    for (qint64 done = 0; done < size; done += chunk) {
        if (auto payload = progress.on_chunk(std::min(chunk, size - done), total)) {
            auto number = [&](const char *key) -> std::optional<qint64> {
                const QJsonValue v = payload->value(QLatin1StringView(key));
                // Null becomes nullopt, so a test can tell a field sent as null from a number.
                return v.isNull() ? std::nullopt : std::optional<qint64>(v.toInteger());
            };
            sent.push_back(
                {payload->value(QLatin1StringView("downloaded")).toInteger(), number("total"), number("percent")});
        }
    }
    return sent;
}

// 10-byte chunks of 1000 bytes move the percent by exactly one each time, so every chunk sends an
// event: event i carries 10·(i+1) bytes and percent i+1, for 100 events in all.
TEST(InstallProgress, WithAKnownSizeSendsOneEventPerPercentStep)
{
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
    // 7 of 10,000 bytes is 0 percent, yet the first chunk still sends an event. After that an
    // event comes only when the percent rises.
    EXPECT_EQ(sent.front().downloaded, 7) << "the first chunk always sends";
    EXPECT_EQ(sent.front().percent, 0);
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].percent, sent[i - 1].percent);
    EXPECT_EQ(sent.back().percent, 100);
    EXPECT_EQ(sent.back().downloaded, 10000);
}

TEST(InstallProgress, WithoutAUsableSizeEveryChunkSends)
{
    // Both a missing total and a total of zero must turn the percent off. Each of the ten chunks
    // then sends, the last one reporting 95, and total is echoed as it was given.
    for (std::optional<qint64> total : {std::optional<qint64>{}, std::optional<qint64>{0}}) {
        const auto sent = run_progress(95, 10, total);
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
    // A downloaded count near the top of the 64-bit range must still give 100 without overflowing.
    // Receiving more than the total also stops at 100, and 999 of 1000 truncates to 99 rather than
    // rounding up.
    EXPECT_EQ(native::progress_percent(std::numeric_limits<std::int64_t>::max() / 2, 10), 100);
    EXPECT_EQ(native::progress_percent(1500, 1000), 100) << "a server that sends more than it announced";
    EXPECT_EQ(native::progress_percent(999, 1000), 99);
}

TEST(UpdaterConfig, DeveloperBuildsTakeTheEnvironmentsEndpointAndKey)
{
    // The spaces around the endpoint check that it is trimmed.
    qputenv("ORVIK_UPDATE_ENDPOINT", " http://127.0.0.1:9/latest.json ");
    qputenv("ORVIK_UPDATE_PUBKEY", "a2V5");
    const auto config = native::updater_config();
    // Both variables are unset right after the read, so the second call below sees no environment
    // and must fall back to the built-in endpoint.
    qunsetenv("ORVIK_UPDATE_ENDPOINT");
    qunsetenv("ORVIK_UPDATE_PUBKEY");
    EXPECT_EQ(config.endpoint, QStringLiteral("http://127.0.0.1:9/latest.json"));
    EXPECT_EQ(config.pubkey, QStringLiteral("a2V5"));
    const auto built_in = native::updater_config();
    EXPECT_EQ(built_in.endpoint, native::built_in_updater_config().endpoint);
}

// Splits on newlines and drops the one empty piece that a trailing newline leaves, so "a\nb\n"
// gives two lines, not three.
QList<QByteArray> lines_of(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Builds count lines holding the numbers 1..count zero-padded to width, each followed by a
// newline: count 2048 at width 99 gives 2048 × 100 bytes.
QByteArray numbered_lines(int count, int width)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += QByteArray::number(i).rightJustified(width, '0') + '\n';
    return text;
}

// Each entry is the seconds, a space, v plus the version, a space and the message. A negative time
// is written as 0, and a newline inside a message is kept, so that entry spans two physical lines.
TEST(UpdateLog, WritesSecondsVersionAndMessagePerLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    native::append_update_log(path, QStringLiteral("up to date"), 1714557600);
    native::append_update_log(path, QStringLiteral("launch check failed: a\nb"), -5);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1714557600 v0.5.1-beta up to date\n"
                                         "0 v0.5.1-beta launch check failed: a\n"
                                         "b\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The umask can be read only by setting it, so it is set to 0 and restored at once. The log
    // must be created with mode 0666 filtered by this mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// The limit is 128 KiB, which is 131,072 bytes. At 100 bytes per line, 1311 lines (131,100 bytes)
// lie just above it and 1310 lines (131,000 bytes) just below. A trimmed file keeps its last 200
// lines, and then the new entry is appended.
TEST(UpdateLog, CutsAFileAbove128KiBToItsLast200LinesBeforeWriting)
{
    struct Case {
        int lines;
        int width;  // bytes per line without the line break
        bool trimmed;
    };
    const Case cases[] = {
        {2048, 99, true},   // 200 KiB
        {1024, 99, false},  // 100 KiB
        {1311, 99, true},   // 131,100 bytes: just above the limit
        {1310, 99, false},  // 131,000 bytes: just below
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("updater.log"));
        const QByteArray before = numbered_lines(c.lines, c.width);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        native::append_update_log(path, QStringLiteral("next"), 42);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        const QByteArray tail = "42 v0.5.1-beta next\n";
        if (c.trimmed) {
            const auto kept = lines_of(before).mid(c.lines - 200);
            EXPECT_EQ(after, kept.join('\n') + '\n' + tail) << c.lines << " lines";
        } else {
            EXPECT_EQ(after, before + tail) << c.lines << " lines";
        }
    }
}

// The first call writes one entry of 300 physical lines of about 500 bytes each, roughly 150 KB,
// which is above the limit. The second call trims to the last 200 physical lines, all bare runs of
// x from inside that entry, and then appends, giving 201 lines with no header at the top.
TEST(UpdateLog, TrimmingMayCutAMultiLineEntry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    // One long entry of 300 physical lines, above the limit.
    QStringList parts;
    for (int i = 0; i < 300; ++i)
        parts << QString(500, QLatin1Char('x'));
    native::append_update_log(path, parts.join(QLatin1Char('\n')), 1);
    native::append_update_log(path, QStringLiteral("after"), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto lines = lines_of(file.readAll());
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.front(), QByteArray(500, 'x')) << "the entry's head was cut away";
    EXPECT_EQ(lines.back(), QByteArray("2 v0.5.1-beta after"));
}

// Uses the real per-user data location. The file is removed first so that what is read back is
// only this call's line. The message must go to standard error with its prefix, and to the file
// with a time stamp and the version.
TEST(UpdateLog, UpdaterLogEchoesToStandardErrorAndWritesTheDataDirectoryFile)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/com.orvik.desktop/updater.log");
    QFile::remove(path);
    testing::internal::CaptureStderr();
    native::updater_log(QStringLiteral("hourly check: up to date"));
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(echoed, "auto-update: hourly check: up to date\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray line = file.readAll();
    EXPECT_TRUE(line.endsWith(" v0.5.1-beta hourly check: up to date\n")) << line.constData();
    // The leading field must parse as seconds above a fixed lower bound, showing that the current
    // time is stamped rather than a fixed value.
    EXPECT_GT(line.left(line.indexOf(' ')).toLongLong(), 1700000000);
}

}  // namespace
