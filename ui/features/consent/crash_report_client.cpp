/*
 * Builds error events in the crash service's JSON format and posts each one as a three-line
 * envelope with the service's auth header to the address taken from a validated DSN.
 * captureException reports errors in this process together with recent breadcrumbs and the
 * caller's tags. sendNativeCrash validates a report handed to it and sends it as a fatal event.
 * Both go through deliver, which strips the home folder from every string, skips sending while a
 * hold-off from an earlier 429 or 503 runs, and emits eventFinished once for each event.
 */
#include "ui/features/consent/crash_report_client.h"

#include "ui/core/base/build_config.h"
#include "ui/core/service/service_request.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace orvik::ui {
namespace {

Q_LOGGING_CATEGORY(lcCrashReport, "orvik.ui.reporting")

// The service keeps tags of at most this many characters and drops longer
// ones whole; cutting them keeps the rest of the value.
constexpr qsizetype kTagKeyLimit = 32;
constexpr qsizetype kTagValueLimit = 200;
// Exception types, exception messages and breadcrumb messages are cut to this many QString units.
constexpr qsizetype kMessageLimit = 8192;
// The innermost frames are the ones kept: with 300 frames, indexes 0 to 255 go out and the 44
// outermost are dropped.
constexpr int kFrameLimit = 256;
// How long to keep quiet after a 429 or 503 that names no time.
constexpr qint64 kDefaultHoldOffSeconds = 60;
// Never longer than a day, whatever the answer says.
constexpr qint64 kLongestHoldOffSeconds = 24 * 60 * 60;

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Id128 gives 32 lower-case hexadecimal digits with no braces or dashes, the same form
// reportEventId accepts.
QString newEventId()
{
    return QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128));
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1StringView("127.0.0.1") || host == QLatin1StringView("::1") ||
           host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0;
}

QString cut(const QString &text, qsizetype limit)
{
    return text.size() > limit ? text.left(limit) : text;
}

// Keys are trimmed and then cut, and a key that is blank after trimming is dropped. When two keys
// end up the same, the later one in the hash's iteration order overwrites the earlier one.
QJsonObject tagsObject(const QHash<QString, QString> &tags)
{
    QJsonObject object;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        const QString key = cut(it.key().trimmed(), kTagKeyLimit);
        if (!key.isEmpty())
            object.insert(key, cut(it.value(), kTagValueLimit));
    }
    return object;
}

QJsonObject contexts(const QString &appVersion)
{
    QString osName = QSysInfo::productType();
    QString osVersion = QSysInfo::productVersion();
    // Some platforms report no product name; the kernel name and version then describe the system
    // instead.
    if (osName.isEmpty() || osName == QLatin1StringView("unknown")) {
        osName = QSysInfo::kernelType();
        osVersion = QSysInfo::kernelVersion();
    }
    return QJsonObject{
        {QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), osName}, {QStringLiteral("version"), osVersion}}},
        {QStringLiteral("app"), QJsonObject{{QStringLiteral("app_version"), appVersion}}}};
}

// The service reads frames outermost first; ours come innermost first.
QJsonObject stacktrace(const QList<CrashFrame> &frames)
{
    QJsonArray values;
    const qsizetype count = std::min<qsizetype>(frames.size(), kFrameLimit);
    // Walks from the last kept index down to 0, so the outermost kept frame goes first in the
    // array.
    for (qsizetype i = count - 1; i >= 0; --i) {
        const CrashFrame &frame = frames.at(i);
        QJsonObject value;
        if (!frame.function.isEmpty())
            value.insert(QStringLiteral("function"), frame.function);
        if (!frame.file.isEmpty())
            value.insert(QStringLiteral("filename"), frame.file);
        if (frame.line > 0)
            value.insert(QStringLiteral("lineno"), frame.line);
        if (!frame.module.isEmpty())
            value.insert(QStringLiteral("package"), frame.module);
        if (!frame.address.isEmpty())
            value.insert(QStringLiteral("instruction_addr"), frame.address);
        values.append(value);
    }
    return QJsonObject{{QStringLiteral("frames"), values}};
}

QJsonObject exceptionValue(const QString &type, const QString &message, const QList<CrashFrame> &frames)
{
    QJsonObject value{{QStringLiteral("type"), cut(type, kMessageLimit)},
                      {QStringLiteral("value"), cut(message, kMessageLimit)}};
    // With no frames the exception carries no stacktrace key at all, not an empty list.
    if (!frames.isEmpty())
        value.insert(QStringLiteral("stacktrace"), stacktrace(frames));
    return value;
}

// "orvik@<version>", the name errors from the interface carry too, whether
// or not `version` already has the prefix.
QString releaseName(const QString &version)
{
    const QString prefix = QStringLiteral("orvik@");
    // Version "1.2.3" gets the prefix put in front of it, and a version that already carries the
    // prefix is left unchanged, so it is never doubled.
    return version.startsWith(prefix) ? version : prefix + version;
}

// The user's home folder names the user: paths and messages under it are
// sent as "~/…".
QJsonValue withoutHome(const QJsonValue &value, const QRegularExpression &home)
{
    // Replaces every match inside a string. Object keys are copied unchanged; only values are
    // rewritten, at any depth.
    if (value.isString())
        return value.toString().replace(home, QStringLiteral("~"));
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(withoutHome(item, home));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), withoutHome(it.value(), home));
        return object;
    }
    return value;
}

QJsonObject withoutHome(const QJsonObject &event)
{
    const QString home = QDir::homePath();
    // A one-character home or the root would match the start of almost every path, so nothing is
    // rewritten in that case.
    if (home.size() < 2 || home == QDir::rootPath())
        return event;
    // Only the folder itself, not "/home/ana2" for "/home/ana".
    const QRegularExpression pattern(QRegularExpression::escape(home) + QStringLiteral("(?![A-Za-z0-9._-])"));
    // The event is rewritten as a whole, so messages, file names, breadcrumbs and tags all lose
    // the home prefix. With home "/home/ana", "/home/ana/x.cpp" becomes "~/x.cpp", while
    // "/home/ana.bak" stays unchanged because '.' is in the lookahead class.
    return withoutHome(QJsonValue(event), pattern).toObject();
}

QString environmentName()
{
    return developerBuild() ? QStringLiteral("development") : QStringLiteral("production");
}

// "0x…" in lower case from a text or a JSON number, or nothing.
std::expected<QString, QString> readAddress(const QJsonValue &value, const char *field)
{
    // A missing address is empty text, not an error, so a frame without one is still read.
    if (value.isUndefined() || value.isNull())
        return QString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Beyond 2^53 a JSON number no longer holds every address exactly.
        if (number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
            return std::unexpected(QStringLiteral("frame %1 is not an address").arg(QLatin1StringView(field)));
        // Whole numbers are written in lower-case hexadecimal: 4096 becomes "0x1000".
        return QStringLiteral("0x") + QString::number(static_cast<quint64>(number), 16);
    }
    if (value.isString()) {
        // " 0X00FF " becomes "0xff": it is trimmed and lower-cased, the prefix is removed, the
        // digits are parsed, and the leading zeros disappear when the number is printed again. A
        // bare "0x" leaves empty text and is rejected, as are more than 16 digits.
        QString text = value.toString().trimmed().toLower();
        if (text.startsWith(QLatin1StringView("0x")))
            text.remove(0, 2);
        bool ok = false;
        const quint64 number = text.toULongLong(&ok, 16);
        if (!ok || text.isEmpty())
            return std::unexpected(QStringLiteral("frame %1 is not an address").arg(QLatin1StringView(field)));
        return QStringLiteral("0x") + QString::number(number, 16);
    }
    return std::unexpected(QStringLiteral("frame %1 is not an address").arg(QLatin1StringView(field)));
}

// A missing or null field reads as empty text; only a value of another JSON type is an error.
std::expected<QString, QString> readText(const QJsonObject &object, const QString &field)
{
    const QJsonValue value = object.value(field);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        return std::unexpected(QStringLiteral("%1 is not text").arg(field));
    return value.toString();
}

// The report's time as the service's timestamp: an ISO 8601 text or seconds
// since the epoch; now when it has none or it cannot be read.
QString reportTime(const QJsonValue &time)
{
    QDateTime when;
    if (time.isString())
        when = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    else if (time.isDouble() && std::abs(time.toDouble()) < 1e11)
        when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.toDouble() * 1000.0), Qt::UTC);
    if (!when.isValid())
        return nowText();
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// The report's id when it is one the service takes (32 hexadecimal digits,
// dashes allowed), so a report sent twice counts once; else a new one.
QString reportEventId(const QJsonValue &id)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    // A non-text id reads as empty and gets a new id. "ABCD…-…" with 32 digits in all has its
    // dashes removed and is lower-cased before the match.
    const QString text = id.toString().remove(u'-').toLower();
    return hex.match(text).hasMatch() ? text : newEventId();
}

}  // namespace

QUrl CrashReportDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    // No port in the DSN leaves -1, which QUrl treats as unset, so the scheme's default port
    // applies. Project "42" gives the path "/api/42/envelope/".
    url.setPort(port);
    url.setPath(QStringLiteral("/api/%1/envelope/").arg(projectId));
    return url;
}

// Accepts only a scheme, a 32-digit key as the user name with no password, a host and a path of
// "/" followed by 1 to 20 digits. Anything further is rejected with a reason. The trimmed text is
// kept as given, because deliver copies it into each envelope header.
std::expected<CrashReportDsn, QString> parseCrashReportDsn(const QString &dsn)
{
    static const QRegularExpression key(QStringLiteral("^[0-9a-fA-F]{32}$"));
    static const QRegularExpression project(QStringLiteral("^/[0-9]{1,20}$"));
    const QString text = dsn.trimmed();
    if (text.isEmpty())
        return std::unexpected(QStringLiteral("no DSN"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::unexpected(QStringLiteral("the DSN is not an address"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http"))
        return std::unexpected(QStringLiteral("the DSN is not an https address"));
    if (url.host().isEmpty())
        return std::unexpected(QStringLiteral("the DSN names no host"));
    // Reports go out encrypted; plain http only reaches this machine.
    if (scheme == QLatin1StringView("http") && !isLoopbackHost(url.host()))
        return std::unexpected(QStringLiteral("the DSN is not an https address"));
    if (!key.match(url.userName()).hasMatch() || !url.password().isEmpty())
        return std::unexpected(QStringLiteral("the DSN's key is not 32 hexadecimal digits"));
    if (!project.match(url.path()).hasMatch())
        return std::unexpected(QStringLiteral("the DSN's project is not a number"));
    if (url.hasQuery() || url.hasFragment())
        return std::unexpected(QStringLiteral("the DSN has more than a key, host and project"));
    // The key is lower-cased and the project id is the path without its leading slash.
    return CrashReportDsn{text, scheme, url.userName().toLower(), url.host(), url.port(-1), url.path().mid(1)};
}

// The whole list is refused when any one frame is bad; a missing or null list reads as no frames.
std::expected<QList<CrashFrame>, QString> readNativeFrames(const QJsonValue &frames)
{
    if (frames.isUndefined() || frames.isNull())
        return QList<CrashFrame>();
    if (!frames.isArray())
        return std::unexpected(QStringLiteral("frames is not a list"));
    QList<CrashFrame> read;
    for (const QJsonValue &item : frames.toArray()) {
        if (!item.isObject())
            return std::unexpected(QStringLiteral("a frame is not an object"));
        const QJsonObject object = item.toObject();
        CrashFrame frame;
        const auto function = readText(object, QStringLiteral("function"));
        const auto file = readText(object, QStringLiteral("file"));
        const auto module = readText(object, QStringLiteral("module"));
        const auto address = readAddress(object.value(QStringLiteral("address")), "address");
        const auto offset = readAddress(object.value(QStringLiteral("offset")), "offset");
        // Fields are checked in this order, and the first failure's message is the one returned.
        for (const auto *field : {&function, &file, &module, &address, &offset})
            if (!*field)
                return std::unexpected(field->error());
        const QJsonValue line = object.value(QStringLiteral("line"));
        if (!line.isUndefined() && !line.isNull()) {
            // The -1 fallback makes a non-number fail the range test; the type check also rejects
            // numeric text such as "12".
            const double number = line.toDouble(-1);
            if (!line.isDouble() || number < 0 || number > 1e9 || std::floor(number) != number)
                return std::unexpected(QStringLiteral("frame line is not a line number"));
            frame.line = static_cast<int>(number);
        }
        frame.function = *function;
        frame.file = *file;
        frame.module = *module;
        frame.address = *address;
        // A frame without a symbol still says where in its module it was.
        if (frame.function.isEmpty() && !frame.module.isEmpty() && !offset->isEmpty())
            frame.function = frame.module.section(u'/', -1) + u'+' + *offset;
        read.append(frame);
    }
    return read;
}

CrashReportClient::CrashReportClient(QNetworkAccessManager &network, CrashReportDsn dsn, QString appVersion,
                                     QObject *parent)
    : QObject(parent), network_(&network), dsn_(std::move(dsn)), appVersion_(std::move(appVersion))
{
}

// Breadcrumbs live only in memory and are copied into each later captureException. Data objects
// are kept as given, without cutting.
void CrashReportClient::addBreadcrumb(const QString &category, const QString &message, const QJsonObject &data)
{
    QJsonObject crumb{{QStringLiteral("timestamp"), nowText()},
                      {QStringLiteral("type"), QStringLiteral("default")},
                      {QStringLiteral("category"), category},
                      {QStringLiteral("message"), cut(message, kMessageLimit)},
                      {QStringLiteral("level"), QStringLiteral("info")}};
    if (!data.isEmpty())
        crumb.insert(QStringLiteral("data"), data);
    breadcrumbs_.append(crumb);
    // Once the limit is passed, the oldest entries are removed so that the newest kBreadcrumbLimit
    // remain.
    if (breadcrumbs_.size() > kBreadcrumbLimit)
        breadcrumbs_.remove(0, breadcrumbs_.size() - kBreadcrumbLimit);
}

// The breadcrumbs are copied into the event and stay in the list for later events. The outcome is
// reported only through eventFinished.
void CrashReportClient::captureException(const QString &type, const QString &message,
                                         const QHash<QString, QString> &tags, const QList<CrashFrame> &frames)
{
    QJsonArray crumbs;
    for (const QJsonObject &crumb : std::as_const(breadcrumbs_))
        crumbs.append(crumb);
    const QString eventId = newEventId();
    QJsonObject event{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), nowText()},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), QStringLiteral("error")},
        {QStringLiteral("release"), releaseName(appVersion_)},
        {QStringLiteral("environment"), environmentName()},
        {QStringLiteral("tags"), tagsObject(tags)},
        {QStringLiteral("breadcrumbs"), QJsonObject{{QStringLiteral("values"), crumbs}}},
        {QStringLiteral("exception"),
         QJsonObject{{QStringLiteral("values"), QJsonArray{exceptionValue(type, message, frames)}}}},
        {QStringLiteral("contexts"), contexts(appVersion_)},
    };
    deliver(eventId, std::move(event));
}

QCoro::Task<bool> CrashReportClient::sendNativeCrash(QJsonObject report)
{
    const auto type = readText(report, QStringLiteral("type"));
    const auto message = readText(report, QStringLiteral("message"));
    const auto release = readText(report, QStringLiteral("release"));
    const auto kind = readText(report, QStringLiteral("kind"));
    const auto frames = readNativeFrames(report.value(QStringLiteral("frames")));
    QString fault;
    // Only the type is required and must not be blank; message, release and kind may be missing
    // and then read as empty.
    if (!type || type->trimmed().isEmpty())
        fault = QStringLiteral("the report names no type");
    else if (!message)
        fault = message.error();
    else if (!release)
        fault = release.error();
    else if (!kind)
        fault = kind.error();
    else if (!frames)
        fault = frames.error();
    // A report that fails validation is logged and reported as not accepted, and no request is
    // made.
    if (!fault.isEmpty()) {
        qCWarning(lcCrashReport).noquote() << "native crash report not sent:" << fault;
        Q_EMIT eventFinished(false);
        co_return false;
    }

    QJsonObject exception = exceptionValue(*type, *message, *frames);
    // A named kind marks the exception as not handled under that kind; with no kind there is no
    // mechanism at all.
    if (!kind->isEmpty())
        exception.insert(QStringLiteral("mechanism"),
                         QJsonObject{{QStringLiteral("type"), *kind}, {QStringLiteral("handled"), false}});
    const QString eventId = reportEventId(report.value(QStringLiteral("id")));
    QJsonObject event{
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("timestamp"), reportTime(report.value(QStringLiteral("time")))},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), QStringLiteral("fatal")},
        {QStringLiteral("release"), releaseName(release->trimmed().isEmpty() ? appVersion_ : release->trimmed())},
        {QStringLiteral("environment"), environmentName()},
        {QStringLiteral("tags"), QJsonObject{{QStringLiteral("source"), QStringLiteral("native-crash")}}},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), QJsonArray{exception}}}},
        {QStringLiteral("contexts"), contexts(appVersion_)},
    };
    const bool accepted = co_await deliver(eventId, std::move(event));
    co_return accepted;
}

bool CrashReportClient::holdingOff() const
{
    return !holdOffUntil_.hasExpired();
}

QCoro::Task<bool> CrashReportClient::deliver(QString eventId, QJsonObject event)
{
    // While holding off, no request is made at all; the event is dropped and counted as not
    // accepted.
    if (holdingOff()) {
        Q_EMIT eventFinished(false);
        co_return false;
    }
    // The home folder is removed before the payload is measured, so the item header's length is
    // the byte size of what is actually sent.
    const QByteArray payload = QJsonDocument(withoutHome(event)).toJson(QJsonDocument::Compact);
    const QJsonObject envelopeHeader{{QStringLiteral("event_id"), eventId},
                                     {QStringLiteral("sent_at"), nowText()},
                                     {QStringLiteral("dsn"), dsn_.text}};
    const QJsonObject itemHeader{{QStringLiteral("type"), QStringLiteral("event")},
                                 {QStringLiteral("length"), payload.size()}};
    // The envelope is three newline-terminated JSON lines: the envelope header, the item header
    // and the event itself.
    QByteArray envelope = QJsonDocument(envelopeHeader).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += QJsonDocument(itemHeader).toJson(QJsonDocument::Compact);
    envelope += '\n';
    envelope += payload;
    envelope += '\n';

    ServiceRequest request;
    request.method = "POST";
    request.url = dsn_.envelopeUrl();
    request.rawBody = RawBody{QByteArrayLiteral("application/x-sentry-envelope"), envelope};
    const QByteArray auth = "Sentry sentry_version=7, sentry_key=" + dsn_.publicKey.toLatin1() +
                            ", sentry_client=orvik/" + appVersion_.toUtf8();
    request.headers.append({QByteArrayLiteral("X-Sentry-Auth"), auth});
    const QString operation = QStringLiteral("Crash report");

    // The client may be destroyed during the wait. After that only the result is returned, with no
    // signal and no member access.
    QPointer<CrashReportClient> self(this);
    QNetworkAccessManager &network = *network_;
    const auto reply = co_await sendServiceRequest(network, request, operation);
    if (!self)
        co_return reply && reply->succeeded();
    // A transport failure is logged and counted as not accepted, but it starts no hold-off, so the
    // next event is tried.
    if (!reply) {
        qCWarning(lcCrashReport).noquote() << reply.error();
        Q_EMIT eventFinished(false);
        co_return false;
    }
    if (!reply->succeeded()) {
        qCWarning(lcCrashReport).noquote() << serviceStatusError(operation, reply->status);
        // Only these two statuses start a hold-off; any other failure is logged and the next event
        // still goes out.
        if (reply->status == 429 || reply->status == 503)
            holdOff(*reply);
    }
    Q_EMIT eventFinished(reply->succeeded());
    co_return reply->succeeded();
}

// The service names how long to wait per kind of data in
// X-Sentry-Rate-Limits ("60:error;transaction:key, 2700::organization"),
// else in Retry-After; errors are what we send.
void CrashReportClient::holdOff(const ServiceReply &reply)
{
    // When the service names its limits, they alone count, even when none
    // is on errors.
    const QByteArray limits = reply.header("X-Sentry-Rate-Limits").trimmed();
    // -1 marks that the limits header is missing, so Retry-After is used; 0 marks a header whose
    // entries may still name no wait for errors. With "60:error;transaction:key,
    // 2700::organization", the first entry gives 60. The second splits into "2700", "" and
    // "organization", and the empty category part covers every kind, so the result is 2700.
    qint64 seconds = limits.isEmpty() ? -1 : 0;
    for (const QByteArray &entry : limits.split(',')) {
        const QList<QByteArray> parts = entry.trimmed().split(':');
        // Entries with no category part, such as a bare "60", are skipped.
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const qint64 after = parts.at(0).trimmed().toLongLong(&ok);
        if (!ok || after < 0)
            continue;
        const QList<QByteArray> categories = parts.at(1).split(';');
        const bool ours =
            parts.at(1).trimmed().isEmpty() || categories.contains("error") || categories.contains("default");
        if (ours)
            seconds = std::max(seconds, after);
    }
    if (seconds < 0) {
        bool ok = false;
        // Only whole seconds are read; Retry-After in date form fails to parse and falls back to
        // 60 seconds.
        const qint64 after = reply.header("Retry-After").trimmed().toLongLong(&ok);
        seconds = ok && after >= 0 ? after : kDefaultHoldOffSeconds;
    }
    seconds = std::min(seconds, kLongestHoldOffSeconds);
    // The wait starts now. A wait of 0 seconds, left when the named limits do not cover errors,
    // ends at once, and holdingOff is then false.
    holdOffUntil_ = QDeadlineTimer(seconds * 1000);
}

}  // namespace orvik::ui
