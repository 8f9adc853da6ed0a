// The active window on X11 through the window manager's EWMH hints: read
// from the root window's _NET_ACTIVE_WINDOW, and asked for with the client
// message of the same name, as a pager or taskbar does.

#include "src/platform/window_focus.h"
#include "src/platform/x11/qt_x11.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace orvik::platform {
namespace {

// Releases xcb replies with free, as xcb requires.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// activate rechecks the hint and the focus this often until its limit runs out.
constexpr std::chrono::milliseconds kPollInterval{10};

class X11WindowFocus final : public WindowFocus {
public:
    // Reads the window manager's hint from the root window: one 32-bit WINDOW value, or nothing
    // when no manager sets it.
    std::optional<WindowId> active() override
    {
        xcb_connection_t *connection = x11::qt_connection();
        const xcb_atom_t atom = activeAtom(connection);
        if (!connection || atom == XCB_ATOM_NONE)
            return std::nullopt;
        const xcb_window_t root = rootOf(connection);
        XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // A property of another type or format comes back without the expected 4 bytes and yields
        // nothing.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        const auto window = *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        if (window == XCB_WINDOW_NONE)
            return std::nullopt;
        return window;
    }

    // Asks the window manager to activate `window`, then waits up to `limit` for both the hint and
    // the keyboard focus to reach it.
    std::expected<void, QString> activate(WindowId window, std::chrono::milliseconds limit) override
    {
        xcb_connection_t *connection = x11::qt_connection();
        const xcb_atom_t atom = activeAtom(connection);
        if (!connection || atom == XCB_ATOM_NONE)
            return std::unexpected(QStringLiteral("no window manager to activate windows"));
        // A window that already holds the focus is left alone, so no message is sent.
        if (hasKeyboard(connection, window))
            return {};
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = atom;
        message.data.data32[0] = 2;  // asked for by a pager: honoured without focus-stealing checks
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, so the window manager, which listens
        // there, receives it; the 0 means the event does not propagate.
        xcb_send_event(connection, 0, rootOf(connection),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Success needs both the hint and the focus, since either can change before the other; a
        // limit of 500 ms allows about 50 checks, each a few round trips.
        while (std::chrono::steady_clock::now() < deadline) {
            if (active() == window && hasKeyboard(connection, window))
                return {};
            std::this_thread::sleep_for(kPollInterval);
        }
        return std::unexpected(QStringLiteral("the window was not activated in time"));
    }

private:
    // Whether the X input focus is on `window` or inside it. The window
    // manager's active-window hint can lag behind the focus, or run ahead.
    static bool hasKeyboard(xcb_connection_t *connection, WindowId window)
    {
        XcbPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if (!focus)
            return false;
        xcb_window_t current = focus->focus;
        const xcb_window_t root = rootOf(connection);
        // Walks from the focused window up through its parents, so focus on a subwindow of
        // `window` counts; 32 steps bound the walk.
        for (int depth = 0; depth < 32 && current != XCB_WINDOW_NONE && current != root; ++depth) {
            if (current == window)
                return true;
            XcbPtr<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr));
            if (!tree)
                return false;
            current = tree->parent;
        }
        return false;
    }

    static xcb_window_t rootOf(xcb_connection_t *connection)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        return screen ? screen->root : XCB_WINDOW_NONE;
    }

    // Interns with only_if_exists set, so the atom stays XCB_ATOM_NONE when the server does not
    // know it; only a found atom is kept, and a miss is retried on the next call.
    xcb_atom_t activeAtom(xcb_connection_t *connection)
    {
        if (!connection)
            return XCB_ATOM_NONE;
        if (atom_ == XCB_ATOM_NONE) {
            static constexpr char kName[] = "_NET_ACTIVE_WINDOW";
            XcbPtr<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(kName) - 1, kName), nullptr));
            if (reply)
                atom_ = reply->atom;
        }
        return atom_;
    }

    // Cached after the first successful lookup; atomic so concurrent calls can read and set it.
    std::atomic<xcb_atom_t> atom_ = XCB_ATOM_NONE;
};

}  // namespace

std::unique_ptr<WindowFocus> make_system_window_focus()
{
    // Without Qt's X connection there is no X11 session to use, and the caller gets no focus
    // helper.
    if (!x11::qt_connection())
        return nullptr;
    return std::make_unique<X11WindowFocus>();
}

}  // namespace orvik::platform
