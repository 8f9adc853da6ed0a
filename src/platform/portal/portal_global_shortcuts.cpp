/*
 * Binds global hotkeys through the portal's GlobalShortcuts interface and turns its Activated and
 * Deactivated signals into handler calls. Every registration is appended to wanted_. A binding
 * opens a fresh session, offers the deduplicated set, and on success closes the previous session
 * and keeps the granted ids in bound_. Signals count only from the current session and for bound
 * ids, and held_ reduces repeats to one press and one release. Binding waits in a local event
 * loop, so another registration can run inside it; generation_ lets the outer binding notice and
 * step aside.
 */
#include "src/platform/portal/portal_global_shortcuts.h"

#include "src/platform/portal/portal_request.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPortalHotkeys, "orvik.native.hotkeys.portal")

namespace orvik::platform {
namespace {

constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";

QString interface_name()
{
    return QString::fromLatin1(kInterface);
}

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace
}  // namespace orvik::platform

// Declared outside the namespaces so the struct can be held in a QVariant; register_types must
// still run before Qt D-Bus can marshal it.
Q_DECLARE_METATYPE(orvik::platform::PortalShortcut)

namespace orvik::platform {
namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void register_types()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// The freedesktop shortcuts notation names keys by their XKB keysym names.
QString key_name(const QString &code)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Enter"), QStringLiteral("Return")},
        {QStringLiteral("Tab"), QStringLiteral("Tab")},
        {QStringLiteral("Escape"), QStringLiteral("Escape")},
        {QStringLiteral("Delete"), QStringLiteral("Delete")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("ArrowUp"), QStringLiteral("Up")},
        {QStringLiteral("ArrowDown"), QStringLiteral("Down")},
        {QStringLiteral("ArrowLeft"), QStringLiteral("Left")},
        {QStringLiteral("ArrowRight"), QStringLiteral("Right")},
    };
    // Keys outside the table follow fixed patterns. "KeyA" gives "a" and "Digit5" gives "5", while
    // "F1" to "F12" pass through unchanged. "F13", "Keya" or "Numpad1" give an empty name, which
    // callers read as unsupported.
    if (auto it = named.constFind(code); it != named.constEnd())
        return *it;
    if (code.size() == 4 && code.startsWith(QLatin1StringView("Key")) && code.at(3).isUpper())
        return code.mid(3).toLower();
    if (code.size() == 6 && code.startsWith(QLatin1StringView("Digit")) && code.at(5).isDigit())
        return code.mid(5);
    if (code.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = code.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12)
            return code;
    }
    return {};
}

QList<PortalShortcut> shortcuts_from(const QVariant &value)
{
    if (!value.isValid())
        return {};
    return qdbus_cast<QList<PortalShortcut>>(value);
}

}  // namespace

// Modifiers are always written in the order CTRL, ALT, SHIFT, LOGO. For example, Control plus Alt
// with "Space" gives "CTRL+ALT+space".
QString portal_trigger(const Hotkey &hotkey)
{
    const QString key = key_name(hotkey.code);
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (hotkey.modifiers & Hotkey::Control)
        parts << QStringLiteral("CTRL");
    if (hotkey.modifiers & Hotkey::Alt)
        parts << QStringLiteral("ALT");
    if (hotkey.modifiers & Hotkey::Shift)
        parts << QStringLiteral("SHIFT");
    if (hotkey.modifiers & Hotkey::Super)
        parts << QStringLiteral("LOGO");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

// Built from the modifier set and the code alone, so equal hotkeys share one id; bind_wanted
// relies on this to offer each hotkey only once.
QString portal_shortcut_id(const Hotkey &hotkey)
{
    return QStringLiteral("hotkey-%1-%2").arg(hotkey.modifiers).arg(hotkey.code);
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, std::chrono::milliseconds approval_limit)
    : bus_(std::move(bus)), approval_limit_(approval_limit)
{
    register_types();
    const QString service = QString::fromLatin1(portal::kService);
    const QString path = QString::fromLatin1(portal::kObjectPath);
    // The signals are watched for the object's whole life, before any session exists. A failure
    // here is only logged, and registration still goes ahead.
    const bool watched = bus_.connect(service, path, interface_name(), QStringLiteral("Activated"), this,
                                      SLOT(on_activated(QDBusMessage))) &&
                         bus_.connect(service, path, interface_name(), QStringLiteral("Deactivated"), this,
                                      SLOT(on_deactivated(QDBusMessage)));
    if (!watched)
        qCWarning(lcPortalHotkeys) << "cannot watch the portal's shortcut signals:" << bus_.lastError().message();
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    end_session();
}

std::expected<void, QString> PortalGlobalShortcuts::register_hotkey(const Hotkey &hotkey)
{
    const QString id = portal_shortcut_id(hotkey);
    if (portal_trigger(hotkey).isEmpty())
        return std::unexpected(QStringLiteral("the desktop portal cannot name the key %1").arg(hotkey.code));
    // Appended before the early return below, so a hotkey registered twice needs two
    // unregistrations before its id leaves bound_.
    wanted_.push_back(hotkey);
    if (!session_.isEmpty() && bound_.contains(id))
        return {};
    // Undoes the append above by erasing the most recent equal entry, so an earlier registration
    // of the same hotkey survives a failed later one.
    const auto forget = [&] {
        if (auto it = std::find(wanted_.rbegin(), wanted_.rend(), hotkey); it != wanted_.rend())
            wanted_.erase(std::next(it).base());
    };
    if (auto bound = bind_wanted(); !bound) {
        forget();
        return bound;
    }
    // bind_wanted also succeeds when the desktop leaves this shortcut out, or when a newer binding
    // took over; only bound_ tells whether it was granted.
    if (!bound_.contains(id)) {
        forget();
        return std::unexpected(QStringLiteral("the shortcut was not granted in the desktop's dialog"));
    }
    return {};
}

std::expected<void, QString> PortalGlobalShortcuts::unregister_hotkey(const Hotkey &hotkey)
{
    if (auto it = std::find(wanted_.begin(), wanted_.end(), hotkey); it != wanted_.end())
        wanted_.erase(it);
    // With nothing left to bind, the session is closed instead of binding an empty set.
    if (wanted_.empty()) {
        end_session();
        return {};
    }
    // The session keeps the shortcut until the next binding replaces it
    // (a session binds once); until then its presses are not reported.
    if (std::find(wanted_.begin(), wanted_.end(), hotkey) == wanted_.end()) {
        const QString id = portal_shortcut_id(hotkey);
        bound_.erase(id);
        held_.erase(id);
    }
    return {};
}

std::expected<void, QString> PortalGlobalShortcuts::bind_wanted()
{
    // Taken before the first wait. A register_hotkey that runs inside either portal call's event
    // loop increments generation_ again. This call then closes its own session and reports
    // success, leaving the outcome to the newer binding, which reads the same wanted_ plus its own
    // entry.
    const unsigned generation = ++generation_;
    const QString session_token = portal::new_token("hotkeys");
    const QVariantMap create_options{{QStringLiteral("session_handle_token"), session_token}};
    auto created = portal::call_with_response(bus_, interface_name(), QStringLiteral("CreateSession"), {create_options},
                                              approval_limit_);
    if (!created)
        return std::unexpected(QStringLiteral("the desktop portal opened no shortcut session: ") +
                               created.error().message);
    // The handle in CreateSession's results is preferred; the path derived from the token is used
    // when the results carry none.
    QString session = portal::session_handle_of(*created);
    if (session.isEmpty())
        session = portal::session_path(bus_, session_token);
    // A registration made while this one waited has bound a newer session
    // that holds this one's hotkey too.
    if (generation != generation_) {
        portal::close_session(bus_, session);
        return {};
    }

    QList<PortalShortcut> shortcuts;
    std::map<QString, Hotkey> offered;
    for (const Hotkey &hotkey : wanted_) {
        const QString id = portal_shortcut_id(hotkey);
        // wanted_ may hold one hotkey several times; the map keeps the first occurrence and skips
        // the repeats, so each id is offered once.
        if (!offered.emplace(id, hotkey).second)
            continue;
        const QString trigger = portal_trigger(hotkey);
        shortcuts.append({id,
                          {{QStringLiteral("description"), QStringLiteral("Orvik hotkey %1").arg(trigger)},
                           {QStringLiteral("preferred_trigger"), trigger}}});
    }
    // BindShortcuts takes the session path, the shortcut list, an empty parent window identifier,
    // and an options map to which call_with_response adds handle_token.
    const QVariantList bind_arguments{QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts),
                                      QString(), QVariantMap()};
    auto bound = portal::call_with_response(bus_, interface_name(), QStringLiteral("BindShortcuts"), bind_arguments,
                                            approval_limit_);
    if (generation != generation_) {
        portal::close_session(bus_, session);
        return {};
    }
    // A failed or declined bind closes only the new session, so the previous session and its
    // bindings stay live.
    if (!bound) {
        portal::close_session(bus_, session);
        return std::unexpected(bound.error().message);
    }

    std::map<QString, Hotkey> granted;
    // Only ids that were offered and that the desktop reports back count as granted; a shortcut
    // missing from the answer is not bound.
    for (const PortalShortcut &shortcut : shortcuts_from(bound->value(QStringLiteral("shortcuts")))) {
        if (auto it = offered.find(shortcut.id); it != offered.end()) {
            granted.insert(*it);
            qCInfo(lcPortalHotkeys) << "bound" << shortcut.id << "as"
                                    << shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        }
    }
    // The old session is closed only now, so its hotkeys keep working while the dialog is open.
    // held_ is cleared along with it, so a hold in progress gets no release.
    end_session();
    session_ = session;
    bound_ = std::move(granted);
    return {};
}

void PortalGlobalShortcuts::end_session()
{
    portal::close_session(bus_, session_);
    session_.clear();
    bound_.clear();
    held_.clear();
}

void PortalGlobalShortcuts::on_activated(const QDBusMessage &signal)
{
    deliver(signal, HotkeyState::Pressed);
}

void PortalGlobalShortcuts::on_deactivated(const QDBusMessage &signal)
{
    deliver(signal, HotkeyState::Released);
}

// Activated and Deactivated carry (session o, shortcut id s, timestamp t,
// options a{sv}).
void PortalGlobalShortcuts::deliver(const QDBusMessage &signal, HotkeyState state)
{
    const QVariantList arguments = signal.arguments();
    // Signals from an earlier session, or signals lacking the session and id arguments, are
    // dropped.
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != session_)
        return;
    const QString id = arguments.at(1).toString();
    const auto it = bound_.find(id);
    if (it == bound_.end())
        return;
    // One press and one release per hold, whatever the desktop repeats.
    const bool changed = state == HotkeyState::Pressed ? held_.insert(id).second : held_.erase(id) > 0;
    const Hotkey hotkey = it->second;  // the handler may change the bindings
    if (changed && handler_)
        handler_(hotkey, state);
}

}  // namespace orvik::platform
