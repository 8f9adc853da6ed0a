// The analytics client: which keys and hosts it takes, the anonymous id it
// keeps, and what it sends to a loopback service that reads batches the way
// the real one does: the batch's shape, the properties that never go, when a
// batch goes, and what it does when the service refuses, fails, holds it off
// or cannot be reached.

#include "tests/support/qt_printers.h"
#include "tests/ui/features/consent/fake_reporting_services.h"
#include "tests/ui/support/fake_storage.h"
#include "ui/core/base/storage_keys.h"
#include "ui/features/consent/analytics_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace orvik::ui;
using namespace std::chrono_literals;
using orvik::test::FakeAnalyticsService;
using orvik::test::requestsMade;
using orvik::test::waitForSignals;

namespace {

const QString kVersion = QStringLiteral("1.2.3");

QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

struct AnalyticsRig {
    FakeAnalyticsService service;
    QNetworkAccessManager network;
    MemoryStorage storage;
    std::unique_ptr<AnalyticsClient> client;
    std::unique_ptr<QSignalSpy> finished;
    QSignalSpy received{&service, &FakeAnalyticsService::received};

    explicit AnalyticsRig(std::chrono::milliseconds delay = 1h, QString url = {})
    {
        const auto target = parseAnalyticsTarget(FakeAnalyticsService::key(), url.isEmpty() ? service.url() : url);
        EXPECT_TRUE(target) << qPrintable(target.error());
        client = std::make_unique<AnalyticsClient>(network, storage, *target, kVersion, delay);
        finished = std::make_unique<QSignalSpy>(client.get(), &AnalyticsClient::batchFinished);
    }
};

}  // namespace

TEST(AnalyticsTarget, TakesAPrefixedKeyOf48CharactersAndAnHttpHost)
{
    const QString key = FakeAnalyticsService::key();
    ASSERT_EQ(key.size(), 48);
    // clang-format off
    const struct {
        QString key;
        QString host;
        QString batchUrl;  // empty: refused
        QString error;
    } cases[] = {
        {key, QStringLiteral("https://eu.ingest.example.com"), QStringLiteral("https://eu.ingest.example.com/batch/"), {}},
        {QStringLiteral("  ") + key + u' ', QStringLiteral(" https://eu.ingest.example.com/ "), QStringLiteral("https://eu.ingest.example.com/batch/"), {}},
        {key, QStringLiteral("https://example.com/ingest//"), QStringLiteral("https://example.com/ingest/batch/"), {}},
        {key, QStringLiteral("http://127.0.0.1:8000"), QStringLiteral("http://127.0.0.1:8000/batch/"), {}},
        {QString(), QStringLiteral("https://example.com"), {}, QStringLiteral("no project key")},
        {key.left(47), QStringLiteral("https://example.com"), {}, QStringLiteral("the project key is not \"phc_\" and 44 letters and digits")},
        {key + u'a', QStringLiteral("https://example.com"), {}, QStringLiteral("the project key is not \"phc_\" and 44 letters and digits")},
        {QStringLiteral("phx_") + key.mid(4), QStringLiteral("https://example.com"), {}, QStringLiteral("the project key is not \"phc_\" and 44 letters and digits")},
        {key.left(20) + u'-' + key.mid(21), QStringLiteral("https://example.com"), {}, QStringLiteral("the project key is not \"phc_\" and 44 letters and digits")},
        {key, QString(), {}, QStringLiteral("no analytics host")},
        {key, QStringLiteral("eu.ingest.example.com"), {}, QStringLiteral("the analytics host is not an http or https address")},
        {key, QStringLiteral("ftp://example.com"), {}, QStringLiteral("the analytics host is not an http or https address")},
        {key, QStringLiteral("https://user:pass@example.com"), {}, QStringLiteral("the analytics host is not an http or https address")},
        {key, QStringLiteral("https://example.com/?a=1"), {}, QStringLiteral("the analytics host is not an http or https address")},
        {key, QStringLiteral("https://exa mple.com"), {}, QStringLiteral("the analytics host is not an http or https address")},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE((c.key + u' ' + c.host).toStdString());
        const auto target = parseAnalyticsTarget(c.key, c.host);
        if (c.batchUrl.isEmpty()) {
            ASSERT_FALSE(target);
            EXPECT_EQ(target.error(), c.error);
            continue;
        }
        ASSERT_TRUE(target) << qPrintable(target.error());
        EXPECT_EQ(target->batchUrl.toString(), c.batchUrl);
        EXPECT_EQ(target->projectKey, key);
    }
}

TEST(AnalyticsClient, KeepsOneRandomIdPerInstallationOutsideTheWipedKeys)
{
    FakeAnalyticsService service;
    QNetworkAccessManager network;
    MemoryStorage storage;
    const auto target = parseAnalyticsTarget(FakeAnalyticsService::key(), service.url());
    ASSERT_TRUE(target);
    const QString first = AnalyticsClient(network, storage, *target, kVersion).distinctId();
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    EXPECT_EQ(storage.getItem(keys::kAnalyticsDistinctId), first);
    EXPECT_EQ(AnalyticsClient(network, storage, *target, kVersion).distinctId(), first);
    // Wiping local data leaves it, as it leaves the service's own state.
    EXPECT_FALSE(QString(keys::kAnalyticsDistinctId).startsWith(keys::kWipePrefix));

    // A damaged one is replaced; a store that cannot keep it gives a new id
    // each start, never a fixed one.
    storage.setItem(keys::kAnalyticsDistinctId, QStringLiteral("not an id"));
    const QString replaced = AnalyticsClient(network, storage, *target, kVersion).distinctId();
    EXPECT_NE(replaced, first);
    EXPECT_FALSE(QUuid::fromString(replaced).isNull());
    orvik::test::FlakyStorage unwritable;
    unwritable.writable = false;
    EXPECT_NE(AnalyticsClient(network, unwritable, *target, kVersion).distinctId(),
              AnalyticsClient(network, unwritable, *target, kVersion).distinctId());
}

TEST(AnalyticsClient, SendsQueuedEventsAsOneBatchOnlyWithWhatTheCallerGaveAndItsOwnFixedProperties)
{
    AnalyticsRig rig(10ms);
    // The page properties a browser client adds, the sender's address and
    // person properties never go, whoever sets them.
    QJsonObject given{{QStringLiteral("mode"), QStringLiteral("clean")},
                      {QStringLiteral("words"), 12},
                      {QStringLiteral("distinct_id"), QStringLiteral("someone")},
                      {QStringLiteral("$lib"), QStringLiteral("other")}};
    for (const QString &stripped : AnalyticsClient::strippedProperties())
        given.insert(stripped, QStringLiteral("https://example.com/private?q=1"));
    rig.client->capture(QStringLiteral("dictation_completed"), given);
    rig.client->capture(QStringLiteral("app_opened"));
    ASSERT_TRUE(waitForSignals(*rig.finished, 1));
    EXPECT_TRUE(rig.finished->first().first().toBool());

    const auto batches = rig.service.batches();
    ASSERT_EQ(batches.size(), 1);
    const FakeAnalyticsService::Batch &batch = batches.first();
    EXPECT_EQ(batch.fault, QString());
    EXPECT_EQ(batch.path, "/batch/");
    EXPECT_EQ(batch.contentType, "application/json");
    EXPECT_EQ(keysOf(batch.body), (QStringList{QStringLiteral("api_key"), QStringLiteral("batch")}));
    EXPECT_EQ(batch.body.value(QStringLiteral("api_key")).toString(), FakeAnalyticsService::key());

    const QJsonArray events = batch.body.value(QStringLiteral("batch")).toArray();
    ASSERT_EQ(events.size(), 2);
    const QStringList fixed{QStringLiteral("$geoip_disable"), QStringLiteral("$lib"), QStringLiteral("$lib_version"),
                            QStringLiteral("$process_person_profile"), QStringLiteral("distinct_id")};
    const struct {
        QString name;
        QStringList callerKeys;
    } expected[] = {{QStringLiteral("dictation_completed"), {QStringLiteral("mode"), QStringLiteral("words")}},
                    {QStringLiteral("app_opened"), {}}};
    QStringList uuids;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject event = events.at(i).toObject();
        EXPECT_EQ(keysOf(event), (QStringList{QStringLiteral("event"), QStringLiteral("properties"),
                                              QStringLiteral("timestamp"), QStringLiteral("uuid")}));
        EXPECT_EQ(event.value(QStringLiteral("event")).toString(), expected[i].name);
        EXPECT_TRUE(
            QDateTime::fromString(event.value(QStringLiteral("timestamp")).toString(), Qt::ISODateWithMs).isValid());
        uuids << event.value(QStringLiteral("uuid")).toString();
        EXPECT_FALSE(QUuid::fromString(uuids.last()).isNull());

        // What the caller gave (less what never goes) and the fixed ones:
        // nothing else from the app ever joins an event.
        const QJsonObject properties = event.value(QStringLiteral("properties")).toObject();
        QStringList sentKeys = expected[i].callerKeys + fixed;
        sentKeys.sort();
        EXPECT_EQ(keysOf(properties), sentKeys);
        EXPECT_EQ(properties.value(QStringLiteral("distinct_id")).toString(), rig.client->distinctId());
        EXPECT_EQ(properties.value(QStringLiteral("$lib")).toString(), QStringLiteral("orvik-desktop"));
        EXPECT_EQ(properties.value(QStringLiteral("$lib_version")).toString(), kVersion);
        EXPECT_EQ(properties.value(QStringLiteral("$geoip_disable")), QJsonValue(true));
        EXPECT_EQ(properties.value(QStringLiteral("$process_person_profile")), QJsonValue(false));
    }
    EXPECT_EQ(events.at(0).toObject().value(QStringLiteral("properties")).toObject().value(QStringLiteral("mode")),
              QJsonValue(QStringLiteral("clean")));
    EXPECT_NE(uuids.at(0), uuids.at(1));
    // Not anywhere in the body, not even as a value.
    EXPECT_FALSE(batch.raw.contains("private?q=1"));
    EXPECT_FALSE(batch.raw.contains("\"$ip\""));
}

TEST(AnalyticsClient, SendsAtOnceWhenTwentyWaitAndWhatIsLeftWhenItGoes)
{
    AnalyticsRig rig;  // a delay of an hour: nothing goes by the timer here
    for (int i = 0; i < AnalyticsClient::kBatchSize + 1; ++i)
        rig.client->capture(QStringLiteral("event %1").arg(i));
    ASSERT_TRUE(waitForSignals(*rig.finished, 1));
    EXPECT_EQ(rig.service.events().size(), AnalyticsClient::kBatchSize);
    EXPECT_EQ(rig.client->queued(), 1);

    // The one left goes when the client goes.
    rig.finished.reset();
    rig.client.reset();
    ASSERT_TRUE(waitForSignals(rig.received, 2));
    const auto events = rig.service.events();
    ASSERT_EQ(events.size(), AnalyticsClient::kBatchSize + 1);
    EXPECT_EQ(events.last().value(QStringLiteral("event")).toString(), QStringLiteral("event 20"));
    EXPECT_EQ(rig.service.batches().last().fault, QString());
}

TEST(AnalyticsClient, SendsNothingItWasToldToForget)
{
    AnalyticsRig rig;
    rig.client->capture(QStringLiteral("forgotten"));
    rig.client->discardQueued();
    EXPECT_EQ(rig.client->queued(), 0);
    const qsizetype before = requestsMade(rig.network);
    rig.client->flush();
    rig.finished.reset();
    rig.client.reset();
    EXPECT_EQ(requestsMade(rig.network), before);
    EXPECT_EQ(rig.service.requests(), 0);
}

TEST(AnalyticsClient, DropsWhatTheServiceRefusesOrNeverGetsAndTriesNothingAgain)
{
    const struct {
        const char *name;
        int status;  // 0: nothing listens
    } cases[] = {{"a server error", 500}, {"a bad request", 400}, {"a refused connection", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AnalyticsRig> rig = c.status == 0
                                                ? std::make_unique<AnalyticsRig>(1h, orvik::test::refusingUrl())
                                                : std::make_unique<AnalyticsRig>();
        rig->service.answer(c.status);
        rig->service.answer(200);
        rig->client->capture(QStringLiteral("first"));
        rig->client->flush();
        ASSERT_TRUE(waitForSignals(*rig->finished, 1));
        EXPECT_FALSE(rig->finished->at(0).at(0).toBool());
        EXPECT_EQ(rig->client->queued(), 0);
        // The next batch holds only the next event.
        rig->client->capture(QStringLiteral("second"));
        rig->client->flush();
        ASSERT_TRUE(waitForSignals(*rig->finished, 2));
        EXPECT_EQ(rig->finished->at(1).at(0).toBool(), c.status != 0);
        if (c.status != 0) {
            ASSERT_EQ(rig->service.batches().size(), 2);
            const QJsonArray second = rig->service.batches().at(1).body.value(QStringLiteral("batch")).toArray();
            ASSERT_EQ(second.size(), 1);
            EXPECT_EQ(second.at(0).toObject().value(QStringLiteral("event")).toString(), QStringLiteral("second"));
        }
    }
}

TEST(AnalyticsClient, KeepsQuietForAsLongAsAnOverloadedServiceAsks)
{
    const struct {
        const char *name;
        int status;
        httplib::Headers headers;
    } cases[] = {{"429 with Retry-After", 429, {{"Retry-After", "3600"}}}, {"503 naming no time", 503, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsRig rig;
        rig.service.answer(c.status, c.headers);
        rig.service.answer(200);
        rig.client->capture(QStringLiteral("first"));
        rig.client->flush();
        ASSERT_TRUE(waitForSignals(*rig.finished, 1));
        EXPECT_TRUE(rig.client->holdingOff());
        const qsizetype before = requestsMade(rig.network);
        rig.client->capture(QStringLiteral("while held off"));
        EXPECT_EQ(rig.client->queued(), 0);
        rig.client->flush();
        rig.finished.reset();
        rig.client.reset();
        EXPECT_EQ(requestsMade(rig.network), before);
        EXPECT_EQ(rig.service.requests(), 1);
    }
}
