/*
 * Builds the integration report the settings screen reads. desktop_integration_state compares the
 * configured hotkey, or the default accelerator when it is blank, with the accelerator text stored
 * for the dictation slot. It then combines that result with the platform's integration mechanisms
 * into one object per feature, each with available, status and reason. The short overload takes
 * this session's mechanisms. The command registered here reads the stored accelerator under the
 * shared-state lock and asks the tray whether it has a host.
 */
#include "src/shell/desktop_integration_report.h"

#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/platform/integration_mechanisms.h"

namespace orvik::native {
namespace {

// Byte-wise on the UTF-8 form, ignoring the case of ASCII letters only: two
// spellings of one key combination are deliberately different accelerators.
bool same_accelerator(const QString &registered, const QString &configured)
{
    // Only ASCII letters fold, so "ctrl+shift+space" matches "Ctrl+Shift+Space" while
    // "Control+Shift+Space" does not, and non-ASCII characters must match byte for byte.
    const QByteArray a = registered.toUtf8();
    const QByteArray b = configured.toUtf8();
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a.at(i)) != lower(b.at(i)))
            return false;
    }
    return true;
}

// Features report as available unless false is passed, as direct paste does when only the
// clipboard fallback exists.
QJsonObject feature(const char *status, const QString &reason, bool available = true)
{
    return QJsonObject{
        {QStringLiteral("available"), available},
        {QStringLiteral("status"), QString::fromLatin1(status)},
        {QStringLiteral("reason"), reason},
    };
}

}  // namespace

QJsonObject desktop_integration_state(const QString &configured_hotkey,
                                      const std::optional<QString> &registered_accelerator, bool tray_host)
{
    return desktop_integration_state(configured_hotkey, registered_accelerator, tray_host,
                                     platform::integration_mechanisms());
}

QJsonObject desktop_integration_state(const QString &configured_hotkey,
                                      const std::optional<QString> &registered_accelerator, bool tray_host,
                                      const platform::IntegrationMechanisms &mechanisms)
{
    // A blank configured hotkey stands for the default, so an empty setting matches a slot
    // registered as "CommandOrControl+Shift+Space".
    QString configured = configured_hotkey.trimmed();
    if (configured.isEmpty())
        configured = QString::fromLatin1(kDefaultAccelerator);
    // No stored text at all means not registered, whatever is configured.
    const bool registered = registered_accelerator && same_accelerator(*registered_accelerator, configured);

    // A session where no hotkey can be registered says why instead.
    const bool hotkey_possible = mechanisms.hotkey_unavailable.isEmpty();
    QString hotkey_status = registered ? QStringLiteral("registered") : QStringLiteral("not_registered");
    QString hotkey_reason =
        registered ? mechanisms.hotkey_registered
                   : QStringLiteral("Global hotkey plugin is loaded; call register_global_hotkey to activate it.");
    if (!hotkey_possible) {
        hotkey_status = QStringLiteral("unsupported");
        hotkey_reason = mechanisms.hotkey_unavailable;
    }
    QJsonObject hotkey{
        {QStringLiteral("available"), hotkey_possible}, {QStringLiteral("status"), hotkey_status},
        {QStringLiteral("reason"), hotkey_reason},      {QStringLiteral("configuredHotkey"), configured},
        {QStringLiteral("registered"), registered},
    };

    // Without a tray host, the tray entry is built inline as unavailable. Direct paste keeps the
    // mechanism's reason in both cases and changes only status and available.
    return QJsonObject{
        {QStringLiteral("globalHotkey"), hotkey},
        {QStringLiteral("tray"),
         tray_host ? feature("active", QStringLiteral("System tray icon is registered; closing the window keeps "
                                                      "Orvik running in the background."))
                   : QJsonObject{{QStringLiteral("available"), false},
                                 {QStringLiteral("status"), QStringLiteral("unavailable")},
                                 {QStringLiteral("reason"),
                                  QStringLiteral("No system tray is running, so the tray icon cannot be shown and "
                                                 "closing the window quits Orvik.")}}},
        {QStringLiteral("directPaste"), mechanisms.direct_paste_available
                                            ? feature("available", mechanisms.direct_paste)
                                            : feature("clipboard_only", mechanisms.direct_paste, false)},
        {QStringLiteral("clipboardCopy"), feature("available", mechanisms.clipboard_copy)},
        {QStringLiteral("secureTokenStorage"), feature("available", mechanisms.secure_token_storage)},
    };
}

void register_desktop_integration_command(CommandDispatcher &dispatcher, Shell &shell)
{
    dispatcher.register_command("get_desktop_integration_state", [&shell](const CommandArgs &args) {
        // The lock is held only to copy the dictation slot's stored text; the selection-transform
        // slot is not consulted.
        const auto registered =
            shell.state().activeHotkey.with([](ActiveHotkeyData &data) { return data.dictation.accelerator; });
        return bridge::Result(
            desktop_integration_state(args.string("configuredHotkey"), registered, shell.tray().host_available()));
    });
}

}  // namespace orvik::native
