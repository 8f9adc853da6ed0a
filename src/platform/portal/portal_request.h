#pragma once
// Calls into the XDG desktop portal. Most portal methods answer twice: at
// once with the path of a Request object, and later, once the desktop has
// asked the user or done the work, with that object's Response signal. The
// Response can come before the first answer does, so the signal is watched
// on the path the portal will use (derived from our unique bus name and a
// token we choose) before the method is called.

#include <QDBusConnection>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <expected>
#include <optional>

namespace orvik::platform::portal {

inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kObjectPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
inline constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";

// A token for handle_token and session_handle_token: a valid object path
// element, new for every call in this process.
QString new_token(const char *prefix);

// The path the portal gives the request or session whose token is `token`.
QString request_path(const QDBusConnection &bus, const QString &token);
QString session_path(const QDBusConnection &bus, const QString &token);

// Why a request gave no results. `declined`: the user said no in the
// desktop's dialog, or the portal ended the request without granting it.
struct PortalError {
    QString message;
    bool declined = false;
};

// Calls `method` of `interface` and waits, with a local event loop of the
// calling thread, for the Response of the Request it starts. The last of
// `arguments` must be the call's options; a handle_token is added to it.
// The results of a granted request come back; a request the user declined,
// that the portal ended otherwise, that failed or that took longer than
// `limit` gives an error text.
std::expected<QVariantMap, PortalError> call_with_response(QDBusConnection bus, const QString &interface,
                                                           const QString &method, QVariantList arguments,
                                                           std::chrono::milliseconds limit);

// Calls a portal method that answers at once; an error text on failure.
std::expected<void, QString> call_now(QDBusConnection bus, const QString &interface, const QString &method,
                                      const QVariantList &arguments);

// Closes a session without waiting for the portal.
void close_session(QDBusConnection bus, const QString &session);

// The `version` property of a portal interface, or nothing when no portal
// answers on the bus or it does not offer the interface.
std::optional<unsigned> interface_version(QDBusConnection bus, const QString &interface,
                                          std::chrono::milliseconds limit);

// A session handle in a Response: an object path, sent as a string by the
// GlobalShortcuts interface and as an object path by others.
QString session_handle_of(const QVariantMap &results);

}  // namespace orvik::platform::portal
