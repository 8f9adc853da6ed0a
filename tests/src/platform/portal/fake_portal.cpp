// A stand-in for the XDG desktop portal on a private session bus: owns
// org.freedesktop.portal.Desktop and answers just enough of GlobalShortcuts
// and RemoteDesktop for the client's sessions, with every Response sent
// before the reply to the call that started it (the order a quick portal
// can produce). A control interface lets the test press and release a bound
// shortcut and read what was asked of the portal.
//
//   fake_portal [--decline]   answer every dialog with "declined by the user"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>

#include <cstdio>

namespace {

// Object path under which every request, session and control path is handled.
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr auto kRemote = "org.freedesktop.portal.RemoteDesktop";
// Test-only interface for pressing shortcuts and reading the logs below.
constexpr auto kControl = "org.orvik.test.FakePortal";

// One shortcut as it crosses the bus: its id and a dictionary of properties, marshalled as a
// structure.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Turns a unique bus name into a path element by dropping its first character and swapping dots
// for underscores, e.g. ":1.42" becomes "1_42".
QString sender_element(const QString &sender)
{
    return sender.mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Answers every message under the portal path itself with no generated adaptor; each branch sends
// its own reply and returns true, so the connection never answers on its behalf.
class FakePortal final : public QDBusVirtualObject {
public:
    explicit FakePortal(bool decline) : decline_(decline) {}

    // Returns no introspection data; callers are served by handleMessage alone.
    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Copied so the helpers can take the connection by non-const reference.
        QDBusConnection bus = connection;
        const QString interface = message.interface();
        const QString member = message.member();
        // Logs every call, routed or not, as the interface's last segment plus the member, e.g.
        // "RemoteDesktop.Start"; control calls are logged too, so a Calls query includes
        // "FakePortal.Calls" itself.
        calls_ << interface.section(QLatin1Char('.'), -1) + QLatin1Char('.') + member;
        if (interface == QLatin1StringView("org.freedesktop.DBus.Properties") && member == QLatin1StringView("Get"))
            return property(message, bus);
        // Any Close is accepted and its path logged; NotifyKeyboardKeysym later refuses a closed
        // session, and Closed returns this list.
        if (interface == QLatin1StringView("org.freedesktop.portal.Session") && member == QLatin1StringView("Close")) {
            closed_ << message.path();
            bus.send(message.createReply());
            return true;
        }
        if (interface == QLatin1StringView(kControl))
            return control(message, bus);
        if (interface == QLatin1StringView(kShortcuts) || interface == QLatin1StringView(kRemote))
            return portal(message, bus);
        // Anything else, including other Properties methods, gets UnknownMethod.
        bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not in the fake")));
        return true;
    }

private:
    // Properties.Get: version 1 for both portal interfaces and AvailableDeviceTypes 3 for
    // RemoteDesktop; any other pair leaves value invalid and is refused with InvalidArgs.
    bool property(const QDBusMessage &message, QDBusConnection &bus)
    {
        const QString interface = message.arguments().value(0).toString();
        const QString name = message.arguments().value(1).toString();
        QVariant value;
        if ((interface == QLatin1StringView(kShortcuts) || interface == QLatin1StringView(kRemote)) &&
            name == QLatin1StringView("version"))
            value = 1u;
        else if (interface == QLatin1StringView(kRemote) && name == QLatin1StringView("AvailableDeviceTypes"))
            value = 3u;  // keyboard and pointer
        if (!value.isValid()) {
            bus.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
            return true;
        }
        // Wrapped in QDBusVariant so the reply carries a variant, the type Properties.Get returns.
        bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }

    // Answers a Request: the Response first, then the reply with its path.
    void respond(const QDBusMessage &message, QDBusConnection &bus, const QVariantMap &options, bool dialog,
                 const QVariantMap &results)
    {
        // The request path built from the caller and its handle_token: sender ":1.7" with token
        // "t1" gives the portal path followed by /request/1_7/t1.
        const QString path = QStringLiteral("%1/request/%2/%3")
                                 .arg(QLatin1StringView(kPortalPath), sender_element(message.service()),
                                      options.value(QStringLiteral("handle_token")).toString());
        // Code 1 only for calls that would show a dialog while declining; CreateSession and
        // SelectDevices pass false and so succeed even with --decline.
        const unsigned code = dialog && decline_ ? 1u : 0u;
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            message.service(), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // A declined Response carries empty results.
        response << code << (code == 0 ? results : QVariantMap());
        // The Response goes out before the method reply, so a client that subscribes to the
        // request path only after reading the reply misses it.
        bus.send(response);
        bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
    }

    // Dispatches on member name alone: both interfaces share CreateSession, and the other members
    // are served whichever of the two interfaces they arrive on.
    bool portal(const QDBusMessage &message, QDBusConnection &bus)
    {
        const QString member = message.member();
        const QVariantList args = message.arguments();
        const bool shortcuts = message.interface() == QLatin1StringView(kShortcuts);
        if (member == QLatin1StringView("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(0));
            // Session path from the caller's element and session_handle_token, in the same shape
            // as request paths.
            const QString session = QStringLiteral("%1/session/%2/%3")
                                        .arg(QLatin1StringView(kPortalPath), sender_element(message.service()),
                                             options.value(QStringLiteral("session_handle_token")).toString());
            // GlobalShortcuts sends the handle as a string, others as a path.
            const QVariant handle = shortcuts ? QVariant(session) : QVariant::fromValue(QDBusObjectPath(session));
            respond(message, bus, options, false, {{QStringLiteral("session_handle"), handle}});
            return true;
        }
        // Every member below takes the session path as its first argument.
        const QString session = args.value(0).value<QDBusObjectPath>().path();
        if (member == QLatin1StringView("BindShortcuts")) {
            // Each offered shortcut is echoed back as bound, with its description and its
            // preferred trigger as trigger_description, and logged as "id=trigger" for the
            // Triggers query.
            const auto offered = qdbus_cast<QList<Shortcut>>(args.value(1));
            QList<Shortcut> bound;
            for (const Shortcut &shortcut : offered) {
                const QString trigger = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                triggers_ << shortcut.id + QLatin1Char('=') + trigger;
                bound.append(
                    {shortcut.id,
                     {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                      {QStringLiteral("trigger_description"), trigger}}});
            }
            // Only the latest bound session is kept, so Activated and Deactivated name the newest
            // binding.
            shortcut_session_ = session;
            // BindShortcuts shows a dialog; its options, holding handle_token, are the fourth
            // argument.
            respond(message, bus, qdbus_cast<QVariantMap>(args.value(3)), true,
                    {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
            return true;
        }
        if (member == QLatin1StringView("SelectDevices")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(1));
            // The requested device types are kept and later returned as Start's results.
            devices_ = options.value(QStringLiteral("types")).toUInt();
            respond(message, bus, options, false, {});
            return true;
        }
        if (member == QLatin1StringView("Start")) {
            // Start shows a dialog: in decline mode it answers code 1 and the session is not
            // recorded as started.
            respond(message, bus, qdbus_cast<QVariantMap>(args.value(2)), true,
                    {{QStringLiteral("devices"), devices_}});
            if (!decline_)
                remote_session_ = session;
            return true;
        }
        if (member == QLatin1StringView("NotifyKeyboardKeysym")) {
            // Keysyms are taken only on the last started session and only until it is closed;
            // anything else gets AccessDenied, and before any successful Start no session matches.
            if (session != remote_session_ || closed_.contains(session)) {
                bus.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no started session")));
                return true;
            }
            // Logged as "keysym state" from the third and fourth arguments, the form the test's
            // expected key lists use.
            keys_ << QStringLiteral("%1 %2").arg(args.value(2).toInt()).arg(args.value(3).toUInt());
            bus.send(message.createReply());
            return true;
        }
        bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not in the fake")));
        return true;
    }

    // Activate and Deactivate emit the shortcut signal for the id in the first argument; Keys,
    // Calls, Triggers and Closed return their logs, and any other member gets an empty list.
    bool control(const QDBusMessage &message, QDBusConnection &bus)
    {
        const QString member = message.member();
        if (member == QLatin1StringView("Activate") || member == QLatin1StringView("Deactivate")) {
            const QString signal =
                member == QLatin1StringView("Activate") ? QStringLiteral("Activated") : QStringLiteral("Deactivated");
            // A broadcast from the portal path rather than a targeted signal, carrying the latest
            // bound session, the shortcut id, a millisecond timestamp and empty options.
            QDBusMessage event =
                QDBusMessage::createSignal(QLatin1StringView(kPortalPath), QLatin1StringView(kShortcuts), signal);
            event << QVariant::fromValue(QDBusObjectPath(shortcut_session_)) << message.arguments().value(0)
                  << static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
            bus.send(event);
            bus.send(message.createReply());
            return true;
        }
        QStringList answer;
        if (member == QLatin1StringView("Keys"))
            answer = keys_;
        else if (member == QLatin1StringView("Calls"))
            answer = calls_;
        else if (member == QLatin1StringView("Triggers"))
            answer = triggers_;
        else if (member == QLatin1StringView("Closed"))
            answer = closed_;
        bus.send(message.createReply(answer));
        return true;
    }

    // Fixed from --decline for the process's life.
    bool decline_;
    // Device types from the last SelectDevices; zero until then.
    unsigned devices_ = 0;
    QString shortcut_session_;
    QString remote_session_;
    // Logs read back by the control methods; they only grow.
    QStringList keys_;
    QStringList calls_;
    QStringList triggers_;
    QStringList closed_;
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Registered before any message is handled so the shortcut lists can be cast from and packed
    // into bus arguments.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    FakePortal portal(app.arguments().contains(QStringLiteral("--decline")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // SubPath lets this one object receive the request, session and control paths below the portal
    // path, which is how Session.Close on a session path reaches handleMessage.
    if (!bus.registerVirtualObject(QLatin1StringView(kPortalPath), &portal, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "fake_portal: could not register the portal object\n");
        return 1;
    }
    // The name last: a client that sees it finds the object in place.
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake_portal: the portal's name is taken\n");
        return 1;
    }
    return app.exec();
}
