/*
 * Wraps the portal's request pattern, in which a method call returns a Request object whose
 * Response signal carries the real answer. call_with_response predicts the request path from the
 * bus's unique name and a fresh token. It subscribes to Response there before calling, blocks for
 * the reply, then waits in a local QEventLoop up to a limit, closing the request on timeout. Any
 * non-zero response becomes a PortalError marked declined. call_now, close_session and
 * interface_version each make a single call with no Response.
 */
#include "src/platform/portal/portal_request.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcPortal, "orvik.native.portal")

namespace orvik::platform::portal {
namespace {

// Response codes of org.freedesktop.portal.Request.
constexpr unsigned kGranted = 0;
constexpr unsigned kCancelledByUser = 1;

// Turns the unique bus name into the path element portals use; for example, ":1.42" becomes
// "1_42".
QString sender_element(const QDBusConnection &bus)
{
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Any code other than kCancelledByUser gets the generic text with its number, for example response
// 2.
QString refusal_text(unsigned code)
{
    if (code == kCancelledByUser)
        return QStringLiteral("the request was declined in the desktop's dialog");
    return QStringLiteral("the desktop portal ended the request without granting it (response %1)").arg(code);
}

}  // namespace

// Receives one Response and ends the wait for it.
class ResponseCatcher : public QObject {
    Q_OBJECT
public:
    explicit ResponseCatcher(QEventLoop &loop) : loop_(loop) {}

    std::optional<unsigned> code;
    QVariantMap results;

public Q_SLOTS:
    void on_response(uint response, const QVariantMap &answer)
    {
        // Only the first Response counts, so a later one cannot overwrite the stored answer.
        if (code)
            return;
        code = response;
        results = answer;
        loop_.quit();
    }

private:
    QEventLoop &loop_;
};

QString new_token(const char *prefix)
{
    // Atomic, so concurrent callers never share a counter value. A token reads as orvik_request_3_
    // followed by a random number.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("orvik_%1_%2_%3")
        .arg(QLatin1StringView(prefix))
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate());
}

QString request_path(const QDBusConnection &bus, const QString &token)
{
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender_element(bus), token);
}

QString session_path(const QDBusConnection &bus, const QString &token)
{
    return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2").arg(sender_element(bus), token);
}

std::expected<QVariantMap, PortalError> call_with_response(QDBusConnection bus, const QString &interface,
                                                           const QString &method, QVariantList arguments,
                                                           std::chrono::milliseconds limit)
{
    if (!bus.isConnected())
        return std::unexpected(PortalError{QStringLiteral("no session bus")});
    const QString token = new_token("request");
    // The caller's last argument is its options map, and handle_token is added to it. So
    // {create_options} goes out as one map holding both session_handle_token and handle_token;
    // with no arguments at all, the map becomes the only argument.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    QEventLoop loop;
    ResponseCatcher catcher(loop);
    const QString service = QString::fromLatin1(kService);
    const QString request_interface = QString::fromLatin1(kRequestInterface);
    const QString response = QStringLiteral("Response");
    QString watched = request_path(bus, token);
    // Subscribed before the call: a quick portal answers before the call
    // returns the request's path.
    if (!bus.connect(service, watched, request_interface, response, &catcher, SLOT(on_response(uint, QVariantMap))))
        return std::unexpected(
            PortalError{QStringLiteral("could not watch the portal's answer: ") + bus.lastError().message()});

    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kObjectPath), interface, method);
    call.setArguments(arguments);
    // Blocks without running an event loop; the local loop below is what delivers the Response.
    const QDBusMessage reply = bus.call(call, QDBus::Block);
    const auto unwatch = [&] {
        bus.disconnect(service, watched, request_interface, response, &catcher, SLOT(on_response(uint, QVariantMap)));
    };
    if (reply.type() != QDBusMessage::ReplyMessage) {
        unwatch();
        return std::unexpected(
            PortalError{QStringLiteral("%1.%2 failed: %3").arg(interface, method, reply.errorMessage())});
    }
    // Portals older than the handle_token convention choose their own path.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    // When the portal returns a different handle, the subscription moves to that path.
    if (!handle.isEmpty() && handle != watched) {
        unwatch();
        watched = handle;
        bus.connect(service, watched, request_interface, response, &catcher, SLOT(on_response(uint, QVariantMap)));
    }

    // The loop runs only if no answer has arrived yet, and the timer bounds it by limit. While it
    // runs, this thread's other events are processed too, so callers can be re-entered.
    if (!catcher.code) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    unwatch();
    if (!catcher.code) {
        // Withdraws the dialog the user no longer waits for.
        bus.call(QDBusMessage::createMethodCall(service, watched, request_interface, QStringLiteral("Close")),
                 QDBus::NoBlock);
        // The limit is reported in whole seconds, truncated, so 1500 ms reads as 1 s.
        return std::unexpected(PortalError{QStringLiteral("the desktop portal did not answer %1.%2 within %3 s")
                                               .arg(interface, method)
                                               .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count())});
    }
    // kCancelledByUser changes only the wording; every non-zero code is marked declined.
    if (*catcher.code != kGranted)
        return std::unexpected(PortalError{refusal_text(*catcher.code), true});
    return catcher.results;
}

std::expected<void, QString> call_now(QDBusConnection bus, const QString &interface, const QString &method,
                                      const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                                       interface, method);
    call.setArguments(arguments);
    // Only the method's own reply is checked, since there is no Request to wait for.
    const QDBusMessage reply = bus.call(call, QDBus::Block);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::unexpected(QStringLiteral("%1.%2 failed: %3").arg(interface, method, reply.errorMessage()));
    return {};
}

void close_session(QDBusConnection bus, const QString &session)
{
    // An empty handle, as after end_session, makes closing a no-op. The call is sent without
    // waiting for a reply.
    if (session.isEmpty() || !bus.isConnected())
        return;
    bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(kService), session,
                                            QString::fromLatin1(kSessionInterface), QStringLiteral("Close")),
             QDBus::NoBlock);
}

std::optional<unsigned> interface_version(QDBusConnection bus, const QString &interface,
                                          std::chrono::milliseconds limit)
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({interface, QStringLiteral("version")});
    // limit serves as the call's timeout in milliseconds. A missing interface, an unconvertible
    // answer or version 0 all give nullopt.
    const QDBusMessage reply = bus.call(get, QDBus::Block, static_cast<int>(limit.count()));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcPortal) << interface << "is not offered:" << reply.errorMessage();
        return std::nullopt;
    }
    bool ok = false;
    const unsigned version = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt(&ok);
    if (!ok || version == 0)
        return std::nullopt;
    return version;
}

QString session_handle_of(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is read as an object path only when the variant really holds one. Otherwise its
    // string form is taken, which is empty when the key is missing.
    if (handle.canConvert<QDBusObjectPath>() && handle.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

}  // namespace orvik::platform::portal

#include "portal_request.moc"
