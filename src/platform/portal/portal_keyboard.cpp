/*
 * Sends the paste keystroke through the portal's RemoteDesktop keyboard.
 * PortalInputSynthesis::create first makes sure the shared PortalKeyboard has a session. The first
 * time, that means CreateSession, SelectDevices and Start, with the user's dialog in between. It
 * then hands out PortalSynthesizer objects that send each key as a keysym through that keyboard.
 * start_mutex_ serialises whole session starts, while state_mutex_ guards session_ and refusal_
 * for short reads and writes. The only D-Bus call made under state_mutex_ is the session close in
 * the destructor.
 */
#include "src/platform/portal/portal_keyboard.h"

#include "src/platform/portal/portal_request.h"

#include <QDBusObjectPath>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPortalKeyboard, "orvik.native.paste.portal")

namespace orvik::platform {
namespace {

constexpr char kInterface[] = "org.freedesktop.portal.RemoteDesktop";
constexpr unsigned kKeyboardDevice = 1;
constexpr int kControlL = 0xffe3;

QString interface_name()
{
    return QString::fromLatin1(kInterface);
}

class PortalSynthesizer final : public InputSynthesizer {
public:
    explicit PortalSynthesizer(std::shared_ptr<PortalKeyboard> keyboard) : keyboard_(std::move(keyboard)) {}

    // Shortcut is the only Modifier, so press and release ignore their argument and send
    // kControlL.
    std::expected<void, QString> press(Modifier) override { return keyboard_->send_keysym(kControlL, true); }
    std::expected<void, QString> release(Modifier) override { return keyboard_->send_keysym(kControlL, false); }
    std::expected<void, QString> click(char32_t character) override
    {
        // If the press fails, the method returns before any release is sent.
        const int keysym = keysym_for_character(character);
        if (auto pressed = keyboard_->send_keysym(keysym, true); !pressed)
            return pressed;
        return keyboard_->send_keysym(keysym, false);
    }

private:
    std::shared_ptr<PortalKeyboard> keyboard_;
};

class PortalInputSynthesis final : public InputSynthesis {
public:
    explicit PortalInputSynthesis(std::shared_ptr<PortalKeyboard> keyboard) : keyboard_(std::move(keyboard)) {}

    std::expected<std::unique_ptr<InputSynthesizer>, QString> create() override
    {
        // The session is started before a synthesiser exists, so the dialog appears at creation
        // time, and a kept refusal makes creation fail at once.
        if (auto ready = keyboard_->ensure_session(); !ready)
            return std::unexpected(ready.error());
        return std::make_unique<PortalSynthesizer>(keyboard_);
    }

private:
    std::shared_ptr<PortalKeyboard> keyboard_;
};

}  // namespace

int keysym_for_character(char32_t character)
{
    // Printable ASCII and the upper Latin-1 half map to themselves; everything else, control
    // characters included, gets the 0x01000000 bit. For example, "a" (0x61) stays 0x61, while
    // U+20AC becomes 0x010020AC.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return static_cast<int>(character);
    return static_cast<int>(0x01000000u | character);
}

PortalKeyboard::PortalKeyboard(QDBusConnection bus, std::chrono::milliseconds approval_limit)
    : bus_(std::move(bus)), approval_limit_(approval_limit)
{
}

PortalKeyboard::~PortalKeyboard()
{
    const std::lock_guard lock(state_mutex_);
    portal::close_session(bus_, session_);
}

std::optional<QString> PortalKeyboard::refusal() const
{
    const std::lock_guard lock(state_mutex_);
    return refusal_;
}

std::expected<void, QString> PortalKeyboard::ensure_session()
{
    // A second paste waits for the answer to the first one's dialog instead
    // of opening a second dialog.
    const std::lock_guard start(start_mutex_);
    {
        const std::lock_guard lock(state_mutex_);
        // Checked first, so once a refusal is recorded, every later call fails without opening a
        // new dialog.
        if (refusal_)
            return std::unexpected(*refusal_);
        if (!session_.isEmpty())
            return {};
    }
    // Runs without state_mutex_, so refusal() and send_keysym can still answer while the dialog is
    // open.
    auto started = start_session();
    const std::lock_guard lock(state_mutex_);
    if (!started)
        return std::unexpected(started.error());
    session_ = *started;
    return {};
}

std::expected<QString, QString> PortalKeyboard::start_session()
{
    const QString token = portal::new_token("keyboard");
    const QVariantMap create_options{{QStringLiteral("session_handle_token"), token}};
    auto created = portal::call_with_response(bus_, interface_name(), QStringLiteral("CreateSession"), {create_options},
                                              approval_limit_);
    if (!created)
        return std::unexpected(QStringLiteral("the desktop portal opened no remote keyboard session: ") +
                               created.error().message);
    QString session = portal::session_handle_of(*created);
    if (session.isEmpty())
        session = portal::session_path(bus_, token);
    const QVariant session_argument = QVariant::fromValue(QDBusObjectPath(session));

    // Closes the half-built session. A declined answer, which covers any non-zero portal response,
    // is stored in refusal_. Other failures are not kept, so the next paste tries again.
    const auto fail = [&](const portal::PortalError &error) -> std::expected<QString, QString> {
        portal::close_session(bus_, session);
        if (error.declined) {
            const QString refusal = QStringLiteral("direct paste is not available: the remote keyboard was declined "
                                                   "in the desktop's dialog (%1)")
                                        .arg(error.message);
            const std::lock_guard lock(state_mutex_);
            refusal_ = refusal;
            return std::unexpected(refusal);
        }
        return std::unexpected(QStringLiteral("the desktop portal gave no remote keyboard: ") + error.message);
    };

    // types is a bit mask of device kinds; only the keyboard bit is requested.
    const QVariantMap select_options{{QStringLiteral("types"), kKeyboardDevice}};
    if (auto selected = portal::call_with_response(bus_, interface_name(), QStringLiteral("SelectDevices"),
                                                   {session_argument, select_options}, approval_limit_);
        !selected)
        return fail(selected.error());
    auto started = portal::call_with_response(bus_, interface_name(), QStringLiteral("Start"),
                                              {session_argument, QString(), QVariantMap()}, approval_limit_);
    if (!started)
        return fail(started.error());
    // A Start that succeeds without the keyboard bit in devices is treated as declined, so it is
    // also remembered as a refusal.
    if ((started->value(QStringLiteral("devices")).toUInt() & kKeyboardDevice) == 0)
        return fail({QStringLiteral("the desktop granted no keyboard"), true});
    qCInfo(lcPortalKeyboard) << "remote keyboard session started";
    return session;
}

std::expected<void, QString> PortalKeyboard::notify(const QString &session, int keysym, bool pressed)
{
    // NotifyKeyboardKeysym takes the session, empty options, the keysym, and a state of 1 for
    // press or 0 for release. It answers directly, with no Request to wait for.
    return portal::call_now(
        bus_, interface_name(), QStringLiteral("NotifyKeyboardKeysym"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(), keysym, static_cast<unsigned>(pressed ? 1 : 0)});
}

std::expected<void, QString> PortalKeyboard::send_keysym(int keysym, bool pressed)
{
    QString session;
    {
        // Copied under the lock so that the blocking call below runs without holding it.
        const std::lock_guard lock(state_mutex_);
        session = session_;
    }
    if (session.isEmpty())
        return std::unexpected(QStringLiteral("no remote keyboard session is open"));
    auto sent = notify(session, keysym, pressed);
    if (sent)
        return sent;
    // The desktop may have ended the session (the user revoked it); a new
    // one is asked for once.
    qCWarning(lcPortalKeyboard) << "remote keyboard failed, starting a new session:" << sent.error();
    {
        const std::lock_guard lock(state_mutex_);
        // Cleared only if no other thread has already replaced it, so a session another thread
        // just started is not thrown away.
        if (session_ == session)
            session_.clear();
    }
    // If no new session can be had, the first error is reported. A failure after a new session is
    // returned without a further attempt.
    if (auto ready = ensure_session(); !ready)
        return std::unexpected(sent.error());
    {
        const std::lock_guard lock(state_mutex_);
        session = session_;
    }
    return notify(session, keysym, pressed);
}

std::unique_ptr<InputSynthesis> make_portal_input_synthesis(std::shared_ptr<PortalKeyboard> keyboard)
{
    return std::make_unique<PortalInputSynthesis>(std::move(keyboard));
}

}  // namespace orvik::platform
