// The reporting interface the user interface calls, against the two
// loopback services: nothing goes before it is started, nor without consent
// or configuration; a client that cannot start is named on the console and
// skipped; withdrawing consent silences it at once and drops what waited;
// failing services never reach the caller.

#include "tests/support/qt_printers.h"
#include "tests/ui/features/consent/fake_reporting_services.h"
#include "ui/core/base/storage.h"
#include "ui/features/consent/reporting_client.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::test::FakeAnalyticsService;
using orvik::test::FakeCrashService;
using orvik::test::requestsMade;
using orvik::test::waitForSignals;

namespace {

// What the console got while it lives.
class CapturedLog {
public:
    // The list is cleared before the handler is installed, so each capture starts empty. The
    // handler is a lambda with no captures because qInstallMessageHandler takes a plain function
    // pointer, which is why it reaches the list through lines() rather than through this object.
    CapturedLog()
    {
        lines().clear();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines() << line; });
    }
    // Installing nullptr puts back Qt's default handler. The captured lines stay readable after
    // this object is gone, because they live in the static list and not in the instance.
    ~CapturedLog() { qInstallMessageHandler(nullptr); }
    // A function-local static is the only place the capture-free handler can write to. Only one
    // CapturedLog should be live at a time: constructing a second one clears the first one's
    // lines.
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    // Prefix match over every captured line. It returns false when nothing was captured.
    static bool has(const QString &start)
    {
        return std::any_of(lines().cbegin(), lines().cend(),
                           [&](const QString &line) { return line.startsWith(start); });
    }
};

// A store that fails loudly, as no store of ours should.
class ThrowingStorage : public MemoryStorage {
public:
    // Every read throws, whatever the key. The "a store that throws" case below expects this
    // message text to follow the init-failure prefix on the single console line.
    std::optional<QString> getItem(const QString &) const override { throw std::runtime_error("store unreadable"); }
};

// Members are built in declaration order, so the network and storage exist before the
// ReportingClient that takes references to them. The two spies connect at construction, so they
// count every envelope and batch over the rig's whole life.
struct ReportingRig {
    FakeCrashService crashService;
    FakeAnalyticsService analyticsService;
    QNetworkAccessManager network;
    MemoryStorage storage;
    ReportingClient reporting{network, storage, QStringLiteral("1.2.3")};
    QSignalSpy envelopes{&crashService, &FakeCrashService::received};
    QSignalSpy batches{&analyticsService, &FakeAnalyticsService::received};

    // The default delay of an hour keeps analytics events queued until flush() is called. Tests
    // that want batches to leave on their own pass 1ms instead.
    ReportingConfig config(std::chrono::milliseconds delay = 1h)
    {
        return ReportingConfig{crashService.dsn(), FakeAnalyticsService::key(), analyticsService.url(), delay};
    }
    // Every operation once, with content that must not leave before consent.
    void reportEverything(const QString &tag)
    {
        reporting.track(QStringLiteral("app_opened"), QJsonObject{{QStringLiteral("tag"), tag}});
        reporting.addBreadcrumb(QStringLiteral("auth"), tag);
        reporting.captureException(QStringLiteral("Error"), tag, {{QStringLiteral("source"), tag}});
    }
};

}  // namespace

TEST(ReportingClient, SendsNothingBeforeItIsStarted)
{
    ReportingRig rig;
    EXPECT_FALSE(rig.reporting.enabled());
    rig.reportEverything(QStringLiteral("before start"));
    EXPECT_EQ(requestsMade(rig.network), 0);
    // Before any start, a native crash report resolves to false and costs no request.
    EXPECT_FALSE(QCoro::waitFor(
        rig.reporting.sendNativeCrash(QJsonObject{{QStringLiteral("type"), QStringLiteral("SIGSEGV")}})));
    EXPECT_EQ(requestsMade(rig.network), 0);

    // The spy exists before startReporting, so the single enabledChanged(true) is counted.
    QSignalSpy enabledChanged(&rig.reporting, &ReportingClient::enabledChanged);
    rig.reporting.startReporting(true, true, rig.config());
    EXPECT_TRUE(rig.reporting.enabled());
    ASSERT_EQ(enabledChanged.count(), 1);
    EXPECT_TRUE(enabledChanged.first().first().toBool());
    rig.reportEverything(QStringLiteral("after start"));
    // The flush is needed because rig.config() uses the one-hour batch delay.
    rig.reporting.analytics()->flush();
    ASSERT_TRUE(waitForSignals(rig.envelopes, 1));
    ASSERT_TRUE(waitForSignals(rig.batches, 1));

    // Only what came after the start, the trail included.
    const auto events = rig.analyticsService.events();
    // Exactly one event arrived, so the "before start" track was never queued to be sent later.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().value(QStringLiteral("properties")).toObject().value(QStringLiteral("tag")).toString(),
              QStringLiteral("after start"));
    const QJsonObject event = rig.crashService.envelopes().first().event;
    const QJsonArray crumbs =
        event.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray();
    // A single breadcrumb means the one added before the start was not kept for later reports.
    ASSERT_EQ(crumbs.size(), 1);
    EXPECT_EQ(crumbs.first().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("after start"));
    EXPECT_EQ(event.value(QStringLiteral("tags")).toObject().value(QStringLiteral("source")).toString(),
              QStringLiteral("after start"));
    // One envelope: the captureException made before the start was not sent after it.
    EXPECT_EQ(rig.crashService.envelopes().size(), 1);
}

TEST(ReportingClient, StartsOnlyWhatTheConsentAllowsAndTheBuildConfigures)
{
    // clang-format off
    const struct {
        // A client runs only when its consent is given and its setting is configured. For example,
        // "both without a key" runs the crash client alone. enabled() is true when either client
        // runs.
        const char *name;
        bool analyticsOptedIn, crashOptedIn, dsnConfigured, keyConfigured;
        bool analyticsRuns, crashRuns;
    } cases[] = {
        {"no consent",                           false, false, true,  true,  false, false},
        {"analytics only",                       true,  false, true,  true,  true,  false},
        {"crash reports only",                   false, true,  true,  true,  false, true},
        {"both",                                 true,  true,  true,  true,  true,  true},
        {"crash reports without a DSN",          false, true,  false, true,  false, false},
        {"both without a DSN",                   true,  true,  false, true,  true,  false},
        {"analytics without a key",              true,  false, true,  false, false, false},
        {"both without a key",                   true,  true,  true,  false, false, true},
        {"both with nothing configured",         true,  true,  false, false, false, false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReportingRig rig;
        // The log is captured per case, so each case must leave the console empty. A setting that
        // is simply missing is not a failure.
        const CapturedLog log;
        ReportingConfig config = rig.config();
        if (!c.dsnConfigured)
            config.crashReportDsn.clear();
        // Blanks rather than an empty string, so a key that is only whitespace must also count as
        // not configured.
        if (!c.keyConfigured)
            config.analyticsProjectKey = QStringLiteral("  ");
        rig.reporting.startReporting(c.analyticsOptedIn, c.crashOptedIn, config);
        EXPECT_EQ(rig.reporting.analytics() != nullptr, c.analyticsRuns);
        EXPECT_EQ(rig.reporting.crashReports() != nullptr, c.crashRuns);
        EXPECT_EQ(rig.reporting.enabled(), c.analyticsRuns || c.crashRuns);
        // Nothing configured is nothing failed.
        EXPECT_EQ(CapturedLog::lines(), QStringList());

        const qsizetype before = requestsMade(rig.network);
        rig.reportEverything(QStringLiteral("x"));
        if (rig.reporting.analytics())
            rig.reporting.analytics()->flush();
        // One request per running client: one crash envelope from captureException and one
        // analytics batch from the flush. So "both" expects 2, "analytics only" expects 1 and "no
        // consent" expects 0.
        EXPECT_EQ(requestsMade(rig.network) - before, int(c.analyticsRuns) + int(c.crashRuns));
        ASSERT_TRUE(waitForSignals(rig.envelopes, int(c.crashRuns)));
        ASSERT_TRUE(waitForSignals(rig.batches, int(c.analyticsRuns)));
    }
}

TEST(ReportingClient, NamesAClientThatCannotStartAndRunsTheOther)
{
    // Each case spoils one setting while both consents are given. Exactly one console line must
    // name the client that failed, the other client must still run, and enabled() stays true
    // because one client is running.
    const struct {
        const char *name;
        std::function<void(ReportingConfig &)> spoil;
        std::function<MemoryStorage *()> store;
        QString failure;
        bool analyticsRuns, crashRuns;
    } cases[] = {
        {"a malformed DSN", [](ReportingConfig &c) { c.crashReportDsn = QStringLiteral("https://key@example.com/42"); },
         nullptr, QStringLiteral("[analytics] Sentry init failed"), true, false},
        {"a plain http DSN to another machine",
         [](ReportingConfig &c) {
             c.crashReportDsn.replace(QStringLiteral("127.0.0.1"), QStringLiteral("example.com"));
         },
         nullptr, QStringLiteral("[analytics] Sentry init failed"), true, false},
        {"a malformed key", [](ReportingConfig &c) { c.analyticsProjectKey = QStringLiteral("phc_short"); }, nullptr,
         QStringLiteral("[analytics] PostHog init failed"), false, true},
        {"a key without a host", [](ReportingConfig &c) { c.analyticsHost.clear(); }, nullptr,
         QStringLiteral("[analytics] PostHog init failed"), false, true},
        {"a store that throws", [](ReportingConfig &) {}, [] { return new ThrowingStorage; },
         QStringLiteral("[analytics] PostHog init failed store unreadable"), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeCrashService crashService;
        FakeAnalyticsService analyticsService;
        QNetworkAccessManager network;
        // Most cases have no store factory and get a plain MemoryStorage. The throwing case owns a
        // ThrowingStorage through the base-class pointer. The storage is declared before the
        // client so that it outlives it.
        std::unique_ptr<MemoryStorage> storage(c.store ? c.store() : new MemoryStorage);
        ReportingClient reporting(network, *storage, QStringLiteral("1.2.3"));
        // Only three fields are set, so the batch delay keeps its default.
        ReportingConfig config{crashService.dsn(), FakeAnalyticsService::key(), analyticsService.url()};
        c.spoil(config);
        // Capturing starts after setup and just before the start, so only the start's own output
        // is counted.
        const CapturedLog log;
        reporting.startReporting(true, true, config);
        ASSERT_EQ(CapturedLog::lines().size(), 1);
        // A prefix check, because the throwing case appends the exception text. The actual line is
        // printed if the check fails.
        EXPECT_TRUE(CapturedLog::lines().first().startsWith(c.failure)) << qPrintable(CapturedLog::lines().first());
        EXPECT_EQ(reporting.analytics() != nullptr, c.analyticsRuns);
        EXPECT_EQ(reporting.crashReports() != nullptr, c.crashRuns);
        EXPECT_TRUE(reporting.enabled());
    }
}

TEST(ReportingClient, FallsSilentAtOnceWhenConsentIsWithdrawnAndDropsWhatWaited)
{
    ReportingRig rig;
    rig.reporting.startReporting(true, true, rig.config());
    // With the one-hour delay, the event waits in the queue instead of being sent.
    rig.reporting.track(QStringLiteral("waiting"));  // held for the batch delay of an hour
    ASSERT_EQ(rig.reporting.analytics()->queued(), 1);

    QSignalSpy enabledChanged(&rig.reporting, &ReportingClient::enabledChanged);
    const qsizetype before = requestsMade(rig.network);
    // Withdrawing both consents must not send the queued event on the way out. The request count
    // checked below stays at its value from before the withdrawal.
    rig.reporting.startReporting(false, false, rig.config());
    EXPECT_FALSE(rig.reporting.enabled());
    ASSERT_EQ(enabledChanged.count(), 1);
    EXPECT_FALSE(enabledChanged.first().first().toBool());
    rig.reportEverything(QStringLiteral("after withdrawal"));
    EXPECT_FALSE(QCoro::waitFor(
        rig.reporting.sendNativeCrash(QJsonObject{{QStringLiteral("type"), QStringLiteral("SIGSEGV")}})));
    EXPECT_EQ(requestsMade(rig.network), before);

    // Withdrawing one keeps the other.
    rig.reporting.startReporting(true, true, rig.config(1ms));
    rig.reporting.startReporting(true, false, rig.config(1ms));
    EXPECT_EQ(rig.reporting.crashReports(), nullptr);
    rig.reporting.captureException(QStringLiteral("Error"), QStringLiteral("after withdrawal"));
    rig.reporting.track(QStringLiteral("kept"));
    // The batch holds only "kept". The "waiting" and "after withdrawal" events were dropped rather
    // than held until analytics came back.
    ASSERT_TRUE(waitForSignals(rig.batches, 1));
    const auto events = rig.analyticsService.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().value(QStringLiteral("event")).toString(), QStringLiteral("kept"));
    // No crash request was made at any point in the test, neither while disabled nor after crash
    // consent was withdrawn.
    EXPECT_EQ(rig.crashService.requests(), 0);
}

TEST(ReportingClient, KeepsARunningClientWhenTheSameConsentIsAppliedAgain)
{
    ReportingRig rig;
    rig.reporting.startReporting(true, true, rig.config());
    CrashReportClient *crash = rig.reporting.crashReports();
    AnalyticsClient *analytics = rig.reporting.analytics();
    rig.reporting.addBreadcrumb(QStringLiteral("ui"), QStringLiteral("before the second start"));
    QSignalSpy enabledChanged(&rig.reporting, &ReportingClient::enabledChanged);
    // Same consent and same config: the clients are the same objects and no enabledChanged is
    // emitted.
    rig.reporting.startReporting(true, true, rig.config());
    EXPECT_EQ(rig.reporting.crashReports(), crash);
    EXPECT_EQ(rig.reporting.analytics(), analytics);
    EXPECT_EQ(enabledChanged.count(), 0);

    rig.reporting.captureException(QStringLiteral("Error"), QStringLiteral("after"));
    ASSERT_TRUE(waitForSignals(rig.envelopes, 1));
    const QJsonArray crumbs = rig.crashService.envelopes()
                                  .first()
                                  .event.value(QStringLiteral("breadcrumbs"))
                                  .toObject()
                                  .value(QStringLiteral("values"))
                                  .toArray();
    // The breadcrumb added before the second start still reaches the envelope, because the crash
    // client and its trail were kept.
    ASSERT_EQ(crumbs.size(), 1);

    // Another DSN is another client.
    ReportingConfig other = rig.config();
    // Changing only the DSN's project replaces the crash client. The new client's parsed DSN
    // reports project "43".
    other.crashReportDsn = rig.crashService.dsn(QStringLiteral("43"));
    rig.reporting.startReporting(true, true, other);
    ASSERT_NE(rig.reporting.crashReports(), nullptr);
    EXPECT_EQ(rig.reporting.crashReports()->dsn().projectId, QStringLiteral("43"));
}

TEST(ReportingClient, PassesANativeCrashReportOnAndSaysWhetherItWasTaken)
{
    ReportingRig rig;
    // Crash consent only, so native crash reports have a client to go through.
    rig.reporting.startReporting(false, true, rig.config());
    const QJsonObject report{{QStringLiteral("type"), QStringLiteral("SIGABRT")},
                             {QStringLiteral("kind"), QStringLiteral("signal")}};
    EXPECT_TRUE(QCoro::waitFor(rig.reporting.sendNativeCrash(report)));
    rig.crashService.answer(500);
    // After the service starts answering 500, the same report resolves to false. Both attempts
    // still reach the service, which is why two envelopes are checked below.
    EXPECT_FALSE(QCoro::waitFor(rig.reporting.sendNativeCrash(report)));
    ASSERT_EQ(rig.crashService.envelopes().size(), 2);
    EXPECT_EQ(rig.crashService.envelopes().first().event.value(QStringLiteral("level")).toString(),
              QStringLiteral("fatal"));
}

TEST(ReportingClient, NeverPassesAFailingServiceOnToItsCaller)
{
    ReportingRig rig;
    // Both services fail from the start. The 1ms delay lets the batch leave without a flush.
    rig.crashService.answer(500);
    rig.analyticsService.answer(500);
    rig.reporting.startReporting(true, true, rig.config(1ms));
    // The spies watch the clients' own finish signals, whose first argument says whether the
    // service took the request.
    QSignalSpy crashDone(rig.reporting.crashReports(), &CrashReportClient::eventFinished);
    QSignalSpy analyticsDone(rig.reporting.analytics(), &AnalyticsClient::batchFinished);
    EXPECT_NO_THROW(rig.reportEverything(QStringLiteral("into a failing service")));
    ASSERT_TRUE(waitForSignals(crashDone, 1));
    ASSERT_TRUE(waitForSignals(analyticsDone, 1));
    EXPECT_FALSE(crashDone.first().first().toBool());
    EXPECT_FALSE(analyticsDone.first().first().toBool());
    // Still enabled, and the next report goes by itself, once.
    EXPECT_TRUE(rig.reporting.enabled());
    rig.reporting.captureException(QStringLiteral("Error"), QStringLiteral("next"));
    ASSERT_TRUE(waitForSignals(crashDone, 2));
    // Two crash requests: the failed one and "next", with no resend of the first. The analytics
    // service saw only its single failed batch, which was not retried.
    EXPECT_EQ(rig.crashService.requests(), 2);
    EXPECT_EQ(rig.analyticsService.requests(), 1);
}
