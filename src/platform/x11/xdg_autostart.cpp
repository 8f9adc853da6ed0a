/*
 * Manages one XDG autostart desktop entry for the program given at construction. entry_path
 * resolves the file's location at each call; enable writes a complete new entry through QSaveFile,
 * replacing any earlier one, disable deletes the file, and is_enabled reports whether the file
 * exists and is not switched off. desktop_exec_value turns the program path into the quoted Exec
 * value the entry needs.
 */
#include "src/platform/x11/xdg_autostart.h"

#include "src/lib/app_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvik::platform {
namespace {

// Entries turned off by the user's session tools stay in place but are not
// started; they do not count as enabled.
bool switched_off(const QByteArray &entry)
{
    // Keys count only inside the [Desktop Entry] group, so "Hidden=true" under any other group
    // header is ignored.
    bool in_main_group = false;
    for (QByteArray line : entry.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // Values compare exactly, so "Hidden=True" does not switch the entry off.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

}  // namespace

QString desktop_exec_value(const QString &program)
{
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; the
    // string value then doubles every backslash, and '%' starts field codes.
    QString quoted;
    for (QChar c : program) {
        // For "/opt/a b/$x" this loop gives /opt/a b/\$x; doubling the backslashes then gives
        // /opt/a b/\\$x, and the final value is "/opt/a b/\\$x". The doubling comes after the
        // escaping so that the escape backslashes are doubled too.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // "50%" becomes "50%%", so the percent sign is not taken as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

XdgAutostart::XdgAutostart(QString executable) : executable_(std::move(executable)) {}

std::expected<QString, QString> XdgAutostart::entry_path()
{
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return std::unexpected(QStringLiteral("no per-user configuration folder is available"));
    // The file name is the bundle identifier plus ".desktop", directly under autostart/.
    return config + QStringLiteral("/autostart/") + QLatin1StringView(native::kBundleIdentifier) +
           QStringLiteral(".desktop");
}

std::expected<bool, QString> XdgAutostart::is_enabled()
{
    auto path = entry_path();
    if (!path)
        return std::unexpected(path.error());
    QFile file(*path);
    // A missing entry simply means disabled; only an unreadable file is an error.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("could not read %1: %2").arg(*path, file.errorString()));
    return !switched_off(file.readAll());
}

std::expected<void, QString> XdgAutostart::enable()
{
    auto path = entry_path();
    if (!path)
        return std::unexpected(path.error());
    // Refused before any folder is created or any file is written.
    if (executable_.isEmpty())
        return std::unexpected(
            QStringLiteral("the location of the %1 program is unknown").arg(QLatin1StringView(native::kProductName)));
    const QString dir = QFileInfo(*path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return std::unexpected(QStringLiteral("could not create the folder %1").arg(dir));

    // The whole file is written fresh, so an earlier "X-GNOME-Autostart-enabled=false" or
    // "Hidden=true" left by session tools is dropped and the entry turns on again.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Comment=Voice typing\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(QLatin1StringView(native::kProductName), desktop_exec_value(executable_));
    // Unbuffered: a buffered QSaveFile meets a full disk only while
    // committing, and then reports success for an empty file.
    QSaveFile file(*path);
    const QByteArray bytes = entry.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(QStringLiteral("could not write %1: %2").arg(*path, file.errorString()));
    return {};
}

std::expected<void, QString> XdgAutostart::disable()
{
    auto path = entry_path();
    if (!path)
        return std::unexpected(path.error());
    QFile file(*path);
    // A missing entry already counts as disabled, so disable succeeds without touching anything.
    if (file.exists() && !file.remove())
        return std::unexpected(QStringLiteral("could not remove %1: %2").arg(*path, file.errorString()));
    return {};
}

}  // namespace orvik::platform
