// The active window on X11, from the window manager's EWMH properties.

#include "src/platform/active_window.h"
#include "src/platform/x11/qt_x11.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <QHash>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>

namespace orvik::platform {
namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// A D-Bus style application id ("org.gnome.Nautilus"): two or more elements,
// none starting with a digit. Plain class names ("firefox", "Gimp-2.10") are
// not ids.
bool is_application_id(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return pattern.match(text).hasMatch();
}

std::optional<QString> non_empty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

class Properties {
public:
    Properties(xcb_connection_t *connection) : connection_(connection) {}

    bool intern(std::initializer_list<const char *> names)
    {
        std::map<const char *, xcb_intern_atom_cookie_t> cookies;
        for (const char *name : names)
            cookies[name] = xcb_intern_atom(connection_, 1, static_cast<uint16_t>(qstrlen(name)), name);
        for (auto &[name, cookie] : cookies) {
            XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
            if (!reply)
                return false;
            atoms_[QByteArray(name)] = reply->atom;
        }
        return true;
    }

    xcb_atom_t atom(const char *name) const { return atoms_.value(QByteArray(name), XCB_ATOM_NONE); }

    // Nothing to ask for when the property's name was never interned: then
    // no window can carry it.
    std::optional<xcb_get_property_cookie_t> request(xcb_window_t window, xcb_atom_t property)
    {
        if (property == XCB_ATOM_NONE)
            return std::nullopt;
        return xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    }

    // The property's bytes and type; nothing when the window is gone or the
    // property is not set.
    struct Value {
        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 0;
    };
    std::optional<Value> take(std::optional<xcb_get_property_cookie_t> cookie, bool *window_gone = nullptr)
    {
        if (!cookie)
            return std::nullopt;
        xcb_generic_error_t *error = nullptr;
        XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, *cookie, &error));
        if (error) {
            if (window_gone)
                *window_gone = true;
            std::free(error);
            return std::nullopt;
        }
        if (!reply || reply->type == XCB_ATOM_NONE)
            return std::nullopt;
        const int length = xcb_get_property_value_length(reply.get());
        return Value{QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length), reply->type,
                     reply->format};
    }

    QString text(const Value &value) const
    {
        QByteArray bytes = value.bytes;
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        if (value.type == XCB_ATOM_STRING)
            return QString::fromLatin1(bytes);
        return QString::fromUtf8(bytes);  // UTF8_STRING, and the ASCII of most COMPOUND_TEXT
    }

    static std::optional<uint32_t> cardinal(const std::optional<Value> &value)
    {
        if (!value || value->format != 32 || value->bytes.size() < 4)
            return std::nullopt;
        uint32_t number = 0;
        std::memcpy(&number, value->bytes.constData(), 4);
        return number;
    }

private:
    xcb_connection_t *connection_;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

xcb_window_t root_window(xcb_connection_t *connection)
{
    Display *display = x11::qt_display();
    int screen = display ? DefaultScreen(display) : 0;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem && screen > 0; --screen)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The id a sandboxed (Flatpak) application runs under, read from the file
// the sandbox places at its root.
std::optional<QString> sandbox_app_id(uint32_t pid)
{
    const QString path = QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid);
    if (!QFile::exists(path))
        return std::nullopt;
    QSettings info(path, QSettings::IniFormat);
    return non_empty(info.value(QStringLiteral("Application/name")).toString());
}

std::optional<QString> executable_name(uint32_t pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    target.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));  // the program was updated while running
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    return non_empty(slash >= 0 ? target.mid(slash + 1) : target);
}

class X11ActiveWindowSource final : public ActiveWindowSource {
public:
    std::optional<ActiveWindowInfo> active_window() override
    {
        xcb_connection_t *connection = x11::qt_connection();
        if (!connection)
            return std::nullopt;
        Properties props(connection);
        if (!props.intern({"_NET_ACTIVE_WINDOW", "_NET_WM_NAME", "_NET_WM_PID", "_GTK_APPLICATION_ID"}))
            return std::nullopt;
        const xcb_window_t root = root_window(connection);
        const xcb_atom_t active_atom = props.atom("_NET_ACTIVE_WINDOW");
        if (root == XCB_WINDOW_NONE || active_atom == XCB_ATOM_NONE)
            return std::nullopt;  // no EWMH window manager runs
        const auto active = Properties::cardinal(props.take(props.request(root, active_atom)));
        if (!active || *active == XCB_WINDOW_NONE)
            return std::nullopt;
        const xcb_window_t window = *active;

        // Ask for everything at once; the window may vanish at any moment,
        // which shows as an error on its replies.
        const auto wm_class = props.request(window, XCB_ATOM_WM_CLASS);
        const auto net_name = props.request(window, props.atom("_NET_WM_NAME"));
        const auto wm_name = props.request(window, XCB_ATOM_WM_NAME);
        const auto pid_cookie = props.request(window, props.atom("_NET_WM_PID"));
        const auto machine = props.request(window, XCB_ATOM_WM_CLIENT_MACHINE);
        const auto gtk_id = props.request(window, props.atom("_GTK_APPLICATION_ID"));

        bool gone = false;
        const auto class_value = props.take(wm_class, &gone);
        const auto net_name_value = props.take(net_name, &gone);
        const auto wm_name_value = props.take(wm_name, &gone);
        const auto pid_value = props.take(pid_cookie, &gone);
        const auto machine_value = props.take(machine, &gone);
        const auto gtk_value = props.take(gtk_id, &gone);
        if (gone)
            return std::nullopt;

        ActiveWindowInfo info;
        if (net_name_value)
            info.title = non_empty(props.text(*net_name_value));
        if (!info.title && wm_name_value)
            info.title = non_empty(props.text(*wm_name_value));

        // The pid names a process on the window's own machine only.
        const uint32_t pid = Properties::cardinal(pid_value).value_or(0);
        const bool local = !machine_value || props.text(*machine_value) == QSysInfo::machineHostName();
        if (pid != 0 && local)
            info.executable = executable_name(pid);

        if (gtk_value)
            info.app_id = non_empty(props.text(*gtk_value));
        if (!info.app_id && pid != 0 && local)
            info.app_id = sandbox_app_id(pid);
        if (!info.app_id && class_value) {
            // WM_CLASS holds the instance name, then the class name (whose
            // first letter toolkits often capitalise).
            for (const QByteArray &part : class_value->bytes.split('\0')) {
                const QString name = QString::fromLatin1(part);
                if (is_application_id(name)) {
                    info.app_id = name;
                    break;
                }
            }
        }
        return info;
    }
};

}  // namespace

std::unique_ptr<ActiveWindowSource> make_system_active_window_source()
{
    return std::make_unique<X11ActiveWindowSource>();
}

}  // namespace orvik::platform
