// What the window reports under consent, to loopback services: the keychain
// failures with their trail, the opening of the app once per run, and a
// coroutine that threw with nobody waiting for it; and that without consent
// none of it leaves.

#include "fake_reporting_services.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/base/storage.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/consent/reporting_client.h"
#include "ui/features/consent/unhandled_errors.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// The fixture's client is built from network and the local store. The tests set consent only
// through the consent record they write to local before startWindow, never by calling
// startReporting themselves.
struct WindowReporting : ::testing::Test {
    test::FakeBridge bridge;
    test::FakeCrashService crashes;
    test::FakeAnalyticsService analytics;
    QNetworkAccessManager network;
    ui::MemoryStorage local, session;
    ui::ReportingClient reporting{network, local, QStringLiteral("2.0.0")};

    void SetUp() override
    {
        ui::ReportingConfig config;
        config.crashReportDsn = crashes.dsn();
        config.analyticsProjectKey = test::FakeAnalyticsService::key();
        config.analyticsHost = analytics.url();
        // A 1ms delay lets analytics batches leave without an explicit flush.
        config.analyticsBatchDelay = 1ms;
        reporting.setConfig(config);
    }

    // The spy is connected before startUp so restoreFinished cannot be missed. The wait uses
    // EXPECT because gtest's ASSERT can only be used in functions returning void, and this one
    // returns the controller.
    std::unique_ptr<ui::MainController> startWindow()
    {
        auto controller = std::make_unique<ui::MainController>(&bridge, local, session, nullptr, &reporting);
        QSignalSpy restored(&controller->account(), &ui::AccountSession::restoreFinished);
        controller->startUp();
        EXPECT_TRUE(restored.wait(10'000));
        return controller;
    }

    // Takes the first entry of exception.values. It gives an empty object when the event has no
    // exception.
    static QJsonObject exceptionOf(const QJsonObject &event)
    {
        return event[QLatin1StringView("exception")][QLatin1StringView("values")][0].toObject();
    }
};

TEST_F(WindowReporting, AKeychainThatCannotBeReadIsReportedWithItsTrail)
{
    // The bridge makes the keychain session load fail with this message. The report checked below
    // carries its own fixed text, not the bridge's message.
    bridge.fail(QStringLiteral("orvik_secure_session_load"),
                QStringLiteral("could not read session from keychain: locked"));
    // Crash reports allowed, analytics refused. The last line checks that analytics sent nothing.
    ui::writeConsentRecord(local, ui::decidedConsent(false, true));
    QSignalSpy received(&crashes, &test::FakeCrashService::received);
    auto controller = startWindow();
    ASSERT_TRUE(received.wait(10'000));
    const QJsonObject event = crashes.envelopes().value(0).event;
    EXPECT_EQ(exceptionOf(event)[QLatin1StringView("value")].toString(),
              QStringLiteral("secure session token load failed"));
    EXPECT_EQ(event[QLatin1StringView("tags")][QLatin1StringView("source")].toString(),
              QStringLiteral("sessionTokenStorage.load"));
    const QJsonArray trail = event[QLatin1StringView("breadcrumbs")][QLatin1StringView("values")].toArray();
    ASSERT_FALSE(trail.isEmpty());
    // The newest breadcrumb is the auth entry for the failed load, so the trail was recorded
    // before the exception was captured.
    EXPECT_EQ(trail.last()[QLatin1StringView("category")].toString(), QStringLiteral("auth"));
    EXPECT_EQ(trail.last()[QLatin1StringView("message")].toString(), QStringLiteral("keychain_session_load_failed"));
    EXPECT_EQ(analytics.requests(), 0) << "analytics was not allowed";
}

TEST_F(WindowReporting, WithoutConsentNothingLeaves)
{
    bridge.fail(QStringLiteral("orvik_secure_session_load"),
                QStringLiteral("could not read session from keychain: locked"));
    // An undecided default record and a decided refusal must both leave reporting disabled.
    for (const ui::ConsentRecord &record : {ui::ConsentRecord{}, ui::decidedConsent(false, false)}) {
        ui::writeConsentRecord(local, record);
        auto controller = startWindow();
        EXPECT_FALSE(controller->reporting().enabled());
        // A detached coroutine that throws after 1ms. Without consent it must lead to no network
        // reply.
        ui::runDetached([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            throw std::runtime_error("nobody waited for this");
        }());
        EXPECT_EQ(network.findChildren<QNetworkReply *>().size(), 0);
    }
    EXPECT_EQ(crashes.requests(), 0);
    EXPECT_EQ(analytics.requests(), 0);
}

TEST_F(WindowReporting, TheOpeningIsCountedOncePerRunAndACoroutineThatThrewIsReported)
{
    ui::writeConsentRecord(local, ui::decidedConsent(true, true));
    QSignalSpy batches(&analytics, &test::FakeAnalyticsService::received);
    {
        // This window is destroyed at the end of the block, after its app_opened batch has
        // arrived.
        auto controller = startWindow();
        ASSERT_TRUE(batches.wait(10'000));
    }
    // The window rebuilt in the same run does not count again.
    auto controller = startWindow();
    QStringList events;
    for (const QJsonObject &event : analytics.events())
        events.append(event[QLatin1StringView("event")].toString());
    EXPECT_EQ(events, QStringList{QStringLiteral("app_opened")});

    QSignalSpy received(&crashes, &test::FakeCrashService::received);
    // The coroutine's exception reaches the crash service with its type, its message and the
    // "unhandledrejection" source tag.
    ui::runDetached([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("nobody waited for this");
    }());
    ASSERT_TRUE(received.wait(10'000));
    // last() picks the newest envelope, the one caused by the coroutine.
    const QJsonObject event = crashes.envelopes().last().event;
    EXPECT_EQ(exceptionOf(event)[QLatin1StringView("type")].toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(exceptionOf(event)[QLatin1StringView("value")].toString(), QStringLiteral("nobody waited for this"));
    EXPECT_EQ(event[QLatin1StringView("tags")][QLatin1StringView("source")].toString(),
              QStringLiteral("unhandledrejection"));
}

}  // namespace
