// Crash reports from one run to the next: a child program dies for real (a
// null write, an uncaught exception) and leaves its reports where the app
// keeps them; the next start, over the real native layer, sends them to a
// loopback crash-report service when the user allowed crash reports, and
// deletes them unsent when the user said no.

#include "fake_reporting_services.h"
#include "src/lib/crash_capture.h"
#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/consent/crash_report_forwarder.h"
#include "ui/features/consent/reporting_client.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

using namespace orvik;

namespace {

struct CrashForwarding : ::testing::Test {
    native::NativeLayer layer{std::make_unique<platform::FakeClipboard>()};
    test::FakeCrashService service;
    QNetworkAccessManager network;
    ui::MemoryStorage local;
    ui::ReportingClient reporting{network, local, QStringLiteral("2.0.0")};
    ui::CrashReportForwarder forwarder{&layer.bridge(), reporting};
    QString reportDir;

    void SetUp() override
    {
        const auto dir = native::crash_report_dir();
        ASSERT_TRUE(dir) << qPrintable(dir.error());
        reportDir = *dir;
        // Nothing left over from another test of this program.
        for (const QString &name : QDir(reportDir).entryList(QDir::Files))
            QFile::remove(QDir(reportDir).filePath(name));
        ui::ReportingConfig config;
        config.crashReportDsn = service.dsn();
        reporting.setConfig(config);
    }

    // Runs the child until it dies of `signal`.
    void crash(const char *mode, int signal)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(ORVIK_CRASH_CHILD), {reportDir, QString::fromLatin1(mode)});
        ASSERT_TRUE(child.waitForFinished(60'000)) << mode;
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << mode;
        EXPECT_EQ(child.exitCode(), signal) << mode;
    }

    QJsonArray pending()
    {
        const bridge::Result result =
            test::invoke_and_wait(layer.bridge(), QStringLiteral("orvik_crash_reports_pending"), {});
        EXPECT_TRUE(result) << qPrintable(result.error());
        return result ? result->toArray() : QJsonArray();
    }

    // One round under `record`: what was sent and what was deleted.
    std::pair<int, int> forward(const ui::ConsentRecord &record)
    {
        QSignalSpy finished(&forwarder, &ui::CrashReportForwarder::roundFinished);
        reporting.startReporting(record.usageAnalyticsOptedIn, record.crashReportsOptedIn);
        forwarder.forward(record);
        if (!finished.wait(60'000))
            return {-1, -1};
        return {finished.at(0).at(0).toInt(), finished.at(0).at(1).toInt()};
    }

    static QStringList functions(const QJsonObject &event)
    {
        QStringList names;
        const QJsonArray frames = event[QLatin1StringView("exception")][QLatin1StringView("values")][0]
                                       [QLatin1StringView("stacktrace")][QLatin1StringView("frames")]
                                           .toArray();
        for (const QJsonValue &frame : frames)
            names.append(frame[QLatin1StringView("function")].toString());
        return names;
    }
};

TEST_F(CrashForwarding, UnderConsentTheNextStartSendsEachCrashWithAUsableStack)
{
    crash("null-write", SIGSEGV);
    crash("throw", SIGABRT);
    ASSERT_EQ(pending().size(), 2);

    EXPECT_EQ(forward(ui::decidedConsent(false, true)), std::make_pair(2, 0));
    const QList<test::FakeCrashService::Envelope> envelopes = service.envelopes();
    ASSERT_EQ(envelopes.size(), 2);
    QStringList types;
    for (const auto &envelope : envelopes) {
        EXPECT_TRUE(envelope.fault.isEmpty()) << qPrintable(envelope.fault);
        EXPECT_EQ(envelope.event[QLatin1StringView("level")].toString(), QStringLiteral("fatal"));
        EXPECT_EQ(envelope.event[QLatin1StringView("release")].toString(), QStringLiteral("orvik@9.9.9-test"))
            << "the version that crashed, not the one that sends";
        const QJsonObject exception =
            envelope.event[QLatin1StringView("exception")][QLatin1StringView("values")][0].toObject();
        types.append(exception[QLatin1StringView("type")].toString());
        // The service wants the outermost frame first: the crashing
        // function comes last, below main.
        const QStringList names = functions(envelope.event);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_TRUE(names.filter(QStringLiteral("crash_child_")).size() >= 1) << qPrintable(names.join(u'\n'));
        const auto at = [&](const char *pattern) {
            return names.indexOf(QRegularExpression(QString::fromLatin1(pattern)));
        };
        // (Whole names: "main.cold" is main's part the compiler moved aside.)
        EXPECT_GT(at(".*crash_child_.*"), at("main(\\.cold)?")) << qPrintable(names.join(u'\n'));
        EXPECT_GE(at("main(\\.cold)?"), 0) << qPrintable(names.join(u'\n'));
        EXPECT_FALSE(envelope.event.contains(QLatin1StringView("user")));
        EXPECT_FALSE(envelope.event.contains(QLatin1StringView("server_name")));
    }
    types.sort();
    EXPECT_EQ(types.size(), 2);
    EXPECT_TRUE(types.contains(QStringLiteral("SIGSEGV"))) << qPrintable(types.join(u','));
    EXPECT_TRUE(pending().isEmpty()) << "sent reports are deleted";
}

TEST_F(CrashForwarding, WithoutConsentReportsAreDeletedUnsentAndBeforeAnAnswerTheyWait)
{
    crash("null-write", SIGSEGV);

    // Not answered yet: nothing is sent, nothing deleted.
    QSignalSpy rounds(&forwarder, &ui::CrashReportForwarder::roundFinished);
    forwarder.forward(ui::ConsentRecord{});
    EXPECT_EQ(pending().size(), 1);
    EXPECT_TRUE(rounds.isEmpty());

    // A refusing service keeps the report for the next start.
    service.answer(500);
    EXPECT_EQ(forward(ui::decidedConsent(true, true)), std::make_pair(0, 0));
    EXPECT_EQ(pending().size(), 1);

    // Crash reports declined: deleted, and the service hears nothing more.
    const int heard = service.requests();
    EXPECT_EQ(forward(ui::decidedConsent(true, false)), std::make_pair(0, 1));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(service.requests(), heard);
}

TEST(CrashForwardingAtStart, AStoredAnswerDealsWithTheKeptReportsWhenTheWindowStarts)
{
    // Allowed, but this build has no crash-report service: the reports can
    // never go anywhere, so they are deleted.
    test::FakeBridge bridge;
    bridge.answer(QStringLiteral("orvik_crash_reports_pending"),
                  QJsonArray{QJsonObject{{"id", "crash-1-2.crash"}, {"kind", "signal"}, {"type", "SIGSEGV"}}});
    ui::MemoryStorage local, session;
    ui::writeConsentRecord(local, ui::decidedConsent(false, true));
    ui::MainController controller(&bridge, local, session);
    QSignalSpy rounds(&controller.crashReports(), &ui::CrashReportForwarder::roundFinished);
    controller.startUp();
    ASSERT_TRUE(rounds.wait(10'000));
    EXPECT_FALSE(controller.reporting().enabled());
    EXPECT_EQ(bridge.argsOf(QStringLiteral("orvik_crash_report_discard")),
              (QList<QJsonObject>{QJsonObject{{"id", "crash-1-2.crash"}}}));
}

}  // namespace
