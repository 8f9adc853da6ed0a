// The crash-report client: which DSNs it takes, and what it sends to a
// loopback service that reads envelopes the way the real one does: the
// envelope and event shape, the stack frames outermost first, the trail, a
// native crash report, and what it does when the service refuses, fails,
// holds it off or cannot be reached.

#include "tests/support/qt_printers.h"
#include "tests/ui/features/consent/fake_reporting_services.h"
#include "ui/features/consent/crash_report_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace orvik::ui;
using orvik::test::FakeCrashService;
using orvik::test::requestsMade;
using orvik::test::waitForSignals;

namespace {

const QString kVersion = QStringLiteral("1.2.3");
const QRegularExpression kEventId(QStringLiteral("^[0-9a-f]{32}$"));

QStringList keysOf(const QJsonObject &object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

bool isIsoTime(const QJsonValue &value)
{
    return value.isString() && QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
}

struct CrashRig {
    FakeCrashService service;
    QNetworkAccessManager network;
    std::unique_ptr<CrashReportClient> client;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> received;

    explicit CrashRig(const QString &dsnText = {})
    {
        const auto dsn = parseCrashReportDsn(dsnText.isEmpty() ? service.dsn() : dsnText);
        EXPECT_TRUE(dsn) << qPrintable(dsn.error());
        client = std::make_unique<CrashReportClient>(network, *dsn, kVersion);
        finished = std::make_unique<QSignalSpy>(client.get(), &CrashReportClient::eventFinished);
        received = std::make_unique<QSignalSpy>(&service, &FakeCrashService::received);
    }

    // The one envelope the service read, checked as the service checks it.
    FakeCrashService::Envelope only()
    {
        const auto envelopes = service.envelopes();
        EXPECT_EQ(envelopes.size(), 1);
        if (envelopes.isEmpty())
            return {};
        EXPECT_EQ(envelopes.first().fault, QString());
        return envelopes.first();
    }
};

QJsonObject nativeReport()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")},
        {QStringLiteral("time"), QStringLiteral("2026-12-15T08:30:00.250Z")},
        {QStringLiteral("kind"), QStringLiteral("signal")},
        {QStringLiteral("type"), QStringLiteral("SIGSEGV")},
        {QStringLiteral("message"), QStringLiteral("Segmentation fault")},
        {QStringLiteral("release"), QStringLiteral("1.2.2")},
        {QStringLiteral("frames"),
         QJsonArray{
             QJsonObject{{QStringLiteral("function"), QStringLiteral("crashHere")},
                         {QStringLiteral("file"), QStringLiteral("src/lib/shell.cpp")},
                         {QStringLiteral("line"), 120},
                         {QStringLiteral("module"), QStringLiteral("/opt/orvik/bin/orvik")},
                         {QStringLiteral("address"), QStringLiteral("0x55D0AB12")},
                         {QStringLiteral("offset"), QStringLiteral("0xAB12")}},
             QJsonObject{{QStringLiteral("module"), QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6")},
                         {QStringLiteral("address"), 4198400},
                         {QStringLiteral("offset"), QStringLiteral("0x1000")}},
             QJsonObject{{QStringLiteral("function"), QStringLiteral("main")},
                         {QStringLiteral("module"), QStringLiteral("/opt/orvik/bin/orvik")},
                         {QStringLiteral("address"), QStringLiteral("7f00")}},
         }},
    };
}

}  // namespace

TEST(CrashReportDsn, TakesOnlyAKeyAHostAndANumericProject)
{
    const QString key = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    // clang-format off
    const struct {
        QString dsn;
        QString envelopeUrl;  // empty: refused
        QString error;
    } cases[] = {
        {QStringLiteral("https://%1@o1.ingest.example.com/4506871234567890").arg(key),
         QStringLiteral("https://o1.ingest.example.com/api/4506871234567890/envelope/"), {}},
        {QStringLiteral("  https://%1@reports.example.com:8443/7  ").arg(key),
         QStringLiteral("https://reports.example.com:8443/api/7/envelope/"), {}},
        {QStringLiteral("http://%1@127.0.0.1:9000/42").arg(key), QStringLiteral("http://127.0.0.1:9000/api/42/envelope/"), {}},
        {QStringLiteral("http://%1@localhost/42").arg(key), QStringLiteral("http://localhost/api/42/envelope/"), {}},
        {QStringLiteral("http://%1@[::1]:9000/42").arg(key), QStringLiteral("http://[::1]:9000/api/42/envelope/"), {}},
        {QString(), {}, QStringLiteral("no DSN")},
        {QStringLiteral("   "), {}, QStringLiteral("no DSN")},
        {QStringLiteral("http://%1@reports.example.com/42").arg(key), {}, QStringLiteral("the DSN is not an https address")},
        {QStringLiteral("ftp://%1@reports.example.com/42").arg(key), {}, QStringLiteral("the DSN is not an https address")},
        {QStringLiteral("%1@reports.example.com/42").arg(key), {}, QStringLiteral("the DSN is not an https address")},
        {QStringLiteral("https://reports.example.com/42"), {}, QStringLiteral("the DSN's key is not 32 hexadecimal digits")},
        {QStringLiteral("https://0123456789abcdef@reports.example.com/42"), {}, QStringLiteral("the DSN's key is not 32 hexadecimal digits")},
        {QStringLiteral("https://0123456789abcdef0123456789abcdeg@reports.example.com/42"), {}, QStringLiteral("the DSN's key is not 32 hexadecimal digits")},
        {QStringLiteral("https://%1:secret@reports.example.com/42").arg(key), {}, QStringLiteral("the DSN's key is not 32 hexadecimal digits")},
        {QStringLiteral("https://%1@reports.example.com/").arg(key), {}, QStringLiteral("the DSN's project is not a number")},
        {QStringLiteral("https://%1@reports.example.com/project").arg(key), {}, QStringLiteral("the DSN's project is not a number")},
        {QStringLiteral("https://%1@reports.example.com/sub/42").arg(key), {}, QStringLiteral("the DSN's project is not a number")},
        {QStringLiteral("https://%1@reports.example.com/42/").arg(key), {}, QStringLiteral("the DSN's project is not a number")},
        {QStringLiteral("https://%1@reports.example.com/42?x=1").arg(key), {}, QStringLiteral("the DSN has more than a key, host and project")},
        {QStringLiteral("https://%1@/42").arg(key), {}, QStringLiteral("the DSN names no host")},
        {QStringLiteral("https://%1@report s.example.com/42").arg(key), {}, QStringLiteral("the DSN is not an address")},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dsn.toStdString());
        const auto parsed = parseCrashReportDsn(c.dsn);
        if (c.envelopeUrl.isEmpty()) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error(), c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << qPrintable(parsed.error());
        EXPECT_EQ(parsed->envelopeUrl().toString(), c.envelopeUrl);
        EXPECT_EQ(parsed->text, c.dsn.trimmed());
        EXPECT_EQ(parsed->publicKey, key.toLower());
    }
}

TEST(CrashReportClient, SendsACapturedErrorAsOneEnvelopeTheServiceReadsWhole)
{
    CrashRig rig;
    rig.client->addBreadcrumb(QStringLiteral("auth"), QStringLiteral("keychain_session_save_failed"),
                              QJsonObject{{QStringLiteral("attempt"), 2}});
    // Innermost first, as a stack is walked.
    const QList<CrashFrame> frames{
        {QStringLiteral("saveToken"), QStringLiteral("ui/core/account/session_token_store.cpp"), 88,
         QStringLiteral("orvik"), QStringLiteral("0x4010a0")},
        {QStringLiteral("signIn"),
         QStringLiteral("ui/core/account/account_session.cpp"),
         240,
         QStringLiteral("orvik"),
         {}},
        {QStringLiteral("main"), {}, 0, {}, {}},
    };
    rig.client->captureException(QStringLiteral("Error"), QStringLiteral("secure session token save failed"),
                                 {{QStringLiteral("source"), QStringLiteral("sessionTokenStorage.save")}}, frames);
    ASSERT_TRUE(waitForSignals(*rig.finished, 1));
    EXPECT_TRUE(rig.finished->first().first().toBool());
    const FakeCrashService::Envelope envelope = rig.only();

    EXPECT_EQ(envelope.path, "/api/42/envelope/");
    EXPECT_EQ(envelope.contentType, "application/x-sentry-envelope");
    EXPECT_EQ(envelope.authScheme, QStringLiteral("Sentry"));
    EXPECT_EQ(envelope.auth.value(QStringLiteral("sentry_version")), QStringLiteral("7"));
    EXPECT_EQ(envelope.auth.value(QStringLiteral("sentry_key")), QLatin1StringView(FakeCrashService::kKey));
    EXPECT_EQ(envelope.auth.value(QStringLiteral("sentry_client")), QStringLiteral("orvik/1.2.3"));

    // The envelope header carries the event's id, when it was sent and the
    // DSN, and no user.
    EXPECT_EQ(keysOf(envelope.header),
              (QStringList{QStringLiteral("dsn"), QStringLiteral("event_id"), QStringLiteral("sent_at")}));
    EXPECT_EQ(envelope.header.value(QStringLiteral("dsn")).toString(), rig.service.dsn());
    EXPECT_TRUE(isIsoTime(envelope.header.value(QStringLiteral("sent_at"))));
    EXPECT_EQ(envelope.itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("event"));

    const QJsonObject &event = envelope.event;
    // Exactly these fields: no user, host name, request or anything else.
    EXPECT_EQ(keysOf(event),
              (QStringList{QStringLiteral("breadcrumbs"), QStringLiteral("contexts"), QStringLiteral("environment"),
                           QStringLiteral("event_id"), QStringLiteral("exception"), QStringLiteral("level"),
                           QStringLiteral("platform"), QStringLiteral("release"), QStringLiteral("tags"),
                           QStringLiteral("timestamp")}));
    EXPECT_TRUE(kEventId.match(event.value(QStringLiteral("event_id")).toString()).hasMatch());
    EXPECT_EQ(event.value(QStringLiteral("event_id")), envelope.header.value(QStringLiteral("event_id")));
    EXPECT_TRUE(isIsoTime(event.value(QStringLiteral("timestamp"))));
    EXPECT_EQ(event.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("orvik@1.2.3"));
    EXPECT_FALSE(event.value(QStringLiteral("environment")).toString().isEmpty());
    EXPECT_EQ(event.value(QStringLiteral("tags")).toObject(),
              (QJsonObject{{QStringLiteral("source"), QStringLiteral("sessionTokenStorage.save")}}));

    const QJsonObject os = event.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("os")).toObject();
    EXPECT_EQ(keysOf(os), (QStringList{QStringLiteral("name"), QStringLiteral("version")}));
    EXPECT_FALSE(os.value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_EQ(event.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("app")).toObject(),
              (QJsonObject{{QStringLiteral("app_version"), kVersion}}));

    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("Error"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("secure session token save failed"));
    const QJsonArray sentFrames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    // Outermost first, as the service reads them.
    ASSERT_EQ(sentFrames.size(), 3);
    EXPECT_EQ(sentFrames.at(0).toObject(), (QJsonObject{{QStringLiteral("function"), QStringLiteral("main")}}));
    EXPECT_EQ(sentFrames.at(1).toObject(),
              (QJsonObject{{QStringLiteral("function"), QStringLiteral("signIn")},
                           {QStringLiteral("filename"), QStringLiteral("ui/core/account/account_session.cpp")},
                           {QStringLiteral("lineno"), 240},
                           {QStringLiteral("package"), QStringLiteral("orvik")}}));
    EXPECT_EQ(sentFrames.at(2).toObject(),
              (QJsonObject{{QStringLiteral("function"), QStringLiteral("saveToken")},
                           {QStringLiteral("filename"), QStringLiteral("ui/core/account/session_token_store.cpp")},
                           {QStringLiteral("lineno"), 88},
                           {QStringLiteral("package"), QStringLiteral("orvik")},
                           {QStringLiteral("instruction_addr"), QStringLiteral("0x4010a0")}}));

    const QJsonArray crumbs =
        event.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray();
    ASSERT_EQ(crumbs.size(), 1);
    const QJsonObject crumb = crumbs.at(0).toObject();
    EXPECT_EQ(crumb.value(QStringLiteral("category")).toString(), QStringLiteral("auth"));
    EXPECT_EQ(crumb.value(QStringLiteral("message")).toString(), QStringLiteral("keychain_session_save_failed"));
    EXPECT_EQ(crumb.value(QStringLiteral("level")).toString(), QStringLiteral("info"));
    EXPECT_EQ(crumb.value(QStringLiteral("data")).toObject(), (QJsonObject{{QStringLiteral("attempt"), 2}}));
    EXPECT_TRUE(isIsoTime(crumb.value(QStringLiteral("timestamp"))));
}

TEST(CrashReportClient, SendsTheLastFiftyBreadcrumbsAndEveryTagAsTextWithoutFramesWhenThereAreNone)
{
    CrashRig rig;
    for (int i = 0; i < 55; ++i)
        rig.client->addBreadcrumb(QStringLiteral("ui"), QStringLiteral("crumb %1").arg(i));
    const QString longValue(500, u'x');
    rig.client->captureException(
        QStringLiteral("Error"), QStringLiteral("the whole interface failed to draw"),
        {{QStringLiteral("source"), QStringLiteral("ErrorBoundary")}, {QStringLiteral("componentStack"), longValue}});
    ASSERT_TRUE(waitForSignals(*rig.finished, 1));
    const QJsonObject event = rig.only().event;

    const QJsonArray crumbs =
        event.value(QStringLiteral("breadcrumbs")).toObject().value(QStringLiteral("values")).toArray();
    ASSERT_EQ(crumbs.size(), CrashReportClient::kBreadcrumbLimit);
    EXPECT_EQ(crumbs.first().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("crumb 5"));
    EXPECT_EQ(crumbs.last().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("crumb 54"));
    EXPECT_FALSE(crumbs.first().toObject().contains(QStringLiteral("data")));

    const QJsonObject tags = event.value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(tags.value(QStringLiteral("source")).toString(), QStringLiteral("ErrorBoundary"));
    // The service keeps tag values of up to 200 characters.
    EXPECT_EQ(tags.value(QStringLiteral("componentStack")).toString(), longValue.left(200));
    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_FALSE(exception.contains(QStringLiteral("stacktrace")));
}

TEST(CrashReportClient, SendsTheUsersHomeFolderAsATilde)
{
    const QString home = QDir::homePath();
    ASSERT_GT(home.size(), 1);
    CrashRig rig;
    rig.client->addBreadcrumb(QStringLiteral("files"), home + QStringLiteral("/notes.txt"),
                              QJsonObject{{QStringLiteral("paths"), QJsonArray{home, home + QStringLiteral("x/y")}}});
    rig.client->captureException(QStringLiteral("Error"),
                                 QStringLiteral("cannot open ") + home + QStringLiteral("/a b"),
                                 {{QStringLiteral("where"), home + QStringLiteral("/.config")}},
                                 {{QStringLiteral("f"),
                                   home + QStringLiteral("/src/f.cpp"),
                                   1,
                                   home + QStringLiteral("/.local/opt/orvik/bin/orvik"),
                                   {}}});
    ASSERT_TRUE(waitForSignals(*rig.finished, 1));
    const QJsonObject event = rig.only().event;
    const QByteArray sent = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("cannot open ~/a b"));
    const QJsonObject frame = exception.value(QStringLiteral("stacktrace"))
                                  .toObject()
                                  .value(QStringLiteral("frames"))
                                  .toArray()
                                  .at(0)
                                  .toObject();
    EXPECT_EQ(frame.value(QStringLiteral("filename")).toString(), QStringLiteral("~/src/f.cpp"));
    EXPECT_EQ(frame.value(QStringLiteral("package")).toString(), QStringLiteral("~/.local/opt/orvik/bin/orvik"));
    EXPECT_EQ(event.value(QStringLiteral("tags")).toObject().value(QStringLiteral("where")).toString(),
              QStringLiteral("~/.config"));
    const QJsonObject crumb = event.value(QStringLiteral("breadcrumbs"))
                                  .toObject()
                                  .value(QStringLiteral("values"))
                                  .toArray()
                                  .at(0)
                                  .toObject();
    EXPECT_EQ(crumb.value(QStringLiteral("message")).toString(), QStringLiteral("~/notes.txt"));
    // Another folder that merely starts with the same name is not the home folder.
    EXPECT_EQ(crumb.value(QStringLiteral("data")).toObject().value(QStringLiteral("paths")).toArray(),
              (QJsonArray{QStringLiteral("~"), home + QStringLiteral("x/y")}));
    EXPECT_EQ(sent.count(home.toUtf8() + '/'), 0);
}

TEST(CrashReportClient, SendsANativeCrashReportWithItsOwnTimeReleaseAndFramesOutermostFirst)
{
    CrashRig rig;
    rig.client->addBreadcrumb(QStringLiteral("ui"), QStringLiteral("from this run"));
    const bool accepted = QCoro::waitFor(rig.client->sendNativeCrash(nativeReport()));
    EXPECT_TRUE(accepted);
    const FakeCrashService::Envelope envelope = rig.only();
    const QJsonObject &event = envelope.event;

    // The report's id, in the service's form, so a report sent twice counts once.
    EXPECT_EQ(event.value(QStringLiteral("event_id")).toString(), QStringLiteral("0f8fad5bd9cb469fa16570867728950e"));
    EXPECT_EQ(envelope.header.value(QStringLiteral("event_id")), event.value(QStringLiteral("event_id")));
    EXPECT_EQ(event.value(QStringLiteral("timestamp")).toString(), QStringLiteral("2026-12-15T08:30:00.250Z"));
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    EXPECT_EQ(event.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("orvik@1.2.2"));
    EXPECT_EQ(event.value(QStringLiteral("tags")).toObject(),
              (QJsonObject{{QStringLiteral("source"), QStringLiteral("native-crash")}}));
    // The trail of this run says nothing about a crash in another.
    EXPECT_FALSE(event.contains(QStringLiteral("breadcrumbs")));
    EXPECT_FALSE(event.contains(QStringLiteral("user")));
    EXPECT_FALSE(event.contains(QStringLiteral("server_name")));

    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("SIGSEGV"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QStringLiteral("Segmentation fault"));
    EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("signal")}, {QStringLiteral("handled"), false}}));
    const QJsonArray frames =
        exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.at(0).toObject(), (QJsonObject{{QStringLiteral("function"), QStringLiteral("main")},
                                                    {QStringLiteral("package"), QStringLiteral("/opt/orvik/bin/orvik")},
                                                    {QStringLiteral("instruction_addr"), QStringLiteral("0x7f00")}}));
    // Without a symbol, the frame says where in its module it was.
    EXPECT_EQ(frames.at(1).toObject(),
              (QJsonObject{{QStringLiteral("function"), QStringLiteral("libQt6Core.so.6+0x1000")},
                           {QStringLiteral("package"), QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6")},
                           {QStringLiteral("instruction_addr"), QStringLiteral("0x401000")}}));
    EXPECT_EQ(frames.at(2).toObject(),
              (QJsonObject{{QStringLiteral("function"), QStringLiteral("crashHere")},
                           {QStringLiteral("filename"), QStringLiteral("src/lib/shell.cpp")},
                           {QStringLiteral("lineno"), 120},
                           {QStringLiteral("package"), QStringLiteral("/opt/orvik/bin/orvik")},
                           {QStringLiteral("instruction_addr"), QStringLiteral("0x55d0ab12")}}));
}

TEST(CrashReportClient, DatesANativeCrashByTheReportsOwnTime)
{
    const struct {
        const char *name;
        QJsonValue time;
        QString timestamp;  // empty: the time of sending
    } cases[] = {
        {"ISO 8601 in seconds", QStringLiteral("2026-12-15T08:30:00Z"), QStringLiteral("2026-12-15T08:30:00.000Z")},
        {"ISO 8601 with an offset", QStringLiteral("2026-12-15T10:30:00.5+02:00"),
         QStringLiteral("2026-12-15T08:30:00.500Z")},
        {"seconds since the epoch", 1797323400.25, QStringLiteral("2026-12-15T08:30:00.250Z")},
        {"no time", QJsonValue::Undefined, {}},
        {"a time that cannot be read", QStringLiteral("yesterday"), {}},
    };
    CrashRig rig;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject report = nativeReport();
        report.remove(QStringLiteral("id"));
        if (c.time.isUndefined())
            report.remove(QStringLiteral("time"));
        else
            report.insert(QStringLiteral("time"), c.time);
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        ASSERT_TRUE(QCoro::waitFor(rig.client->sendNativeCrash(report)));
        const QString sent = rig.service.envelopes().last().event.value(QStringLiteral("timestamp")).toString();
        if (!c.timestamp.isEmpty()) {
            EXPECT_EQ(sent, c.timestamp);
            continue;
        }
        const QDateTime when = QDateTime::fromString(sent, Qt::ISODateWithMs);
        EXPECT_GE(when, before) << qPrintable(sent);
        EXPECT_LE(when, QDateTime::currentDateTimeUtc());
    }
}

TEST(CrashReportClient, SendsNoMalformedNativeReport)
{
    const auto with = [](const QString &key, const QJsonValue &value) {
        QJsonObject report = nativeReport();
        if (value.isUndefined())
            report.remove(key);
        else
            report.insert(key, value);
        return report;
    };
    const auto frame = [](const QString &key, const QJsonValue &value) {
        return QJsonArray{QJsonObject{{QStringLiteral("function"), QStringLiteral("f")}, {key, value}}};
    };
    const struct {
        const char *name;
        QJsonObject report;
    } cases[] = {
        {"no type", with(QStringLiteral("type"), QJsonValue::Undefined)},
        {"a blank type", with(QStringLiteral("type"), QStringLiteral("  "))},
        {"a type that is not text", with(QStringLiteral("type"), 11)},
        {"a message that is not text", with(QStringLiteral("message"), QJsonArray{})},
        {"a release that is not text", with(QStringLiteral("release"), 3)},
        {"frames that are not a list", with(QStringLiteral("frames"), QStringLiteral("main"))},
        {"a frame that is not an object", with(QStringLiteral("frames"), QJsonArray{QStringLiteral("main")})},
        {"an address that is not hexadecimal",
         with(QStringLiteral("frames"), frame(QStringLiteral("address"), QStringLiteral("0xzz")))},
        {"a negative address", with(QStringLiteral("frames"), frame(QStringLiteral("address"), -1))},
        {"a negative line", with(QStringLiteral("frames"), frame(QStringLiteral("line"), -3))},
        {"a line that is text", with(QStringLiteral("frames"), frame(QStringLiteral("line"), QStringLiteral("12")))},
        {"a function that is not text", with(QStringLiteral("frames"), frame(QStringLiteral("function"), true))},
    };
    CrashRig rig;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = requestsMade(rig.network);
        EXPECT_FALSE(QCoro::waitFor(rig.client->sendNativeCrash(c.report)));
        EXPECT_EQ(requestsMade(rig.network), before);
    }
    EXPECT_EQ(rig.finished->count(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(rig.service.requests(), 0);
    // A report without the optional parts still goes, with this run's release.
    const QJsonObject bare{{QStringLiteral("type"), QStringLiteral("std::bad_alloc")}};
    EXPECT_TRUE(QCoro::waitFor(rig.client->sendNativeCrash(bare)));
    const QJsonObject event = rig.only().event;
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("orvik@1.2.3"));
    // A release already in the service's form is kept as it is.
    QJsonObject named = bare;
    named.insert(QStringLiteral("release"), QStringLiteral("orvik@1.0.0"));
    EXPECT_TRUE(QCoro::waitFor(rig.client->sendNativeCrash(named)));
    ASSERT_EQ(rig.service.envelopes().size(), 2);
    EXPECT_EQ(rig.service.envelopes().last().event.value(QStringLiteral("release")).toString(),
              QStringLiteral("orvik@1.0.0"));
    EXPECT_TRUE(isIsoTime(event.value(QStringLiteral("timestamp"))));
    EXPECT_TRUE(kEventId.match(event.value(QStringLiteral("event_id")).toString()).hasMatch());
}

TEST(CrashReportClient, DropsWhatTheServiceRefusesOrNeverGetsAndTriesNothingAgain)
{
    const struct {
        const char *name;
        int status;  // 0: nothing listens
    } cases[] = {{"a server error", 500}, {"a bad request", 400}, {"a refused connection", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CrashRig> rig;
        if (c.status == 0) {
            const QString key = QLatin1StringView(FakeCrashService::kKey);
            const QUrl refusing(orvik::test::refusingUrl());
            rig = std::make_unique<CrashRig>(QStringLiteral("http://%1@127.0.0.1:%2/42").arg(key).arg(refusing.port()));
        } else {
            rig = std::make_unique<CrashRig>();
            rig->service.answer(c.status);
            rig->service.answer(200);
        }
        rig->client->captureException(QStringLiteral("Error"), QStringLiteral("first"));
        ASSERT_TRUE(waitForSignals(*rig->finished, 1));
        EXPECT_FALSE(rig->finished->at(0).at(0).toBool());
        EXPECT_FALSE(rig->client->holdingOff());
        // The next event goes on its own; the failed one was not sent again.
        EXPECT_EQ(QCoro::waitFor(rig->client->sendNativeCrash(nativeReport())), c.status != 0);
        EXPECT_EQ(rig->finished->count(), 2);
        EXPECT_EQ(rig->service.requests(), c.status == 0 ? 0 : 2);
    }
}

TEST(CrashReportClient, KeepsQuietForAsLongAsAnOverloadedServiceAsks)
{
    using Headers = httplib::Headers;
    const struct {
        const char *name;
        int status;
        Headers headers;
        bool holdsOff;
    } cases[] = {
        {"429 with Retry-After", 429, Headers{{"Retry-After", "3600"}}, true},
        {"503 with Retry-After", 503, Headers{{"Retry-After", "120"}}, true},
        {"429 naming no time", 429, Headers{}, true},
        {"a rate limit on errors", 429, Headers{{"X-Sentry-Rate-Limits", "60:transaction:key, 3600:error;default:key"}},
         true},
        {"a rate limit on every kind", 429, Headers{{"X-Sentry-Rate-Limits", "600::organization"}}, true},
        {"a rate limit on another kind only", 429, Headers{{"X-Sentry-Rate-Limits", "3600:transaction:key"}}, false},
        {"a wait of nothing", 429, Headers{{"Retry-After", "0"}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CrashRig rig;
        rig.service.answer(c.status, c.headers);
        rig.service.answer(200);
        EXPECT_FALSE(QCoro::waitFor(rig.client->sendNativeCrash(nativeReport())));
        EXPECT_EQ(rig.client->holdingOff(), c.holdsOff);
        if (!c.holdsOff) {
            EXPECT_TRUE(QCoro::waitFor(rig.client->sendNativeCrash(nativeReport())));
            EXPECT_EQ(rig.service.requests(), 2);
            continue;
        }
        // Held off: dropped at once, without a request.
        const qsizetype before = requestsMade(rig.network);
        rig.client->captureException(QStringLiteral("Error"), QStringLiteral("while held off"));
        EXPECT_EQ(requestsMade(rig.network), before);
        EXPECT_EQ(rig.finished->count(), 2);
        EXPECT_FALSE(rig.finished->last().first().toBool());
        EXPECT_FALSE(QCoro::waitFor(rig.client->sendNativeCrash(nativeReport())));
        EXPECT_EQ(requestsMade(rig.network), before);
        EXPECT_EQ(rig.service.requests(), 1);
    }
}

TEST(CrashReportClient, ForgetsAnAnswerThatArrivesAfterItIsGone)
{
    CrashRig rig;
    rig.client->captureException(QStringLiteral("Error"), QStringLiteral("late"));
    const auto replies = rig.network.findChildren<QNetworkReply *>();
    ASSERT_EQ(replies.size(), 1);
    QSignalSpy replyFinished(replies.first(), &QNetworkReply::finished);
    rig.finished.reset();
    rig.client.reset();
    // The answer reaches a client that is no more, and nothing happens.
    ASSERT_TRUE(waitForSignals(replyFinished, 1));
    EXPECT_EQ(rig.service.envelopes().size(), 1);
}
