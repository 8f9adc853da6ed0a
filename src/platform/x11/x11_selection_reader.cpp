/*
 * Reads the X CLIPBOARD selection over a private xcb connection, so a slow owner only ever blocks
 * the calling thread. Reader opens the connection and a hidden window, asks the owner for TARGETS,
 * then requests each kept target in turn and gathers the answers into ClipboardContent. fetch
 * sends a ConvertSelection into a fresh property, waits for the matching SelectionNotify, reads
 * the value through take_property and follows INCR transfers piece by piece. One deadline, fixed
 * when the Reader is built, bounds every wait in next_event, so all fetches of a read share its
 * time; size limits apply per format in take_property and fetch, and to the sum in run.
 */
#include "src/platform/x11/x11_selection_reader.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcSelectionReader, "orvik.native.clipboard")

namespace orvik::platform {
namespace {

using Clock = std::chrono::steady_clock;

// xcb hands out replies and events allocated with malloc, which the caller must release with free;
// Reply owns one such block.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Targets that describe the selection rather than hold its content.
bool is_meta_target(const QByteArray &name)
{
    // Matched by exact name only, so a target such as "TARGETS2" counts as content.
    static const char *const kMeta[] = {"TARGETS",          "MULTIPLE",        "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                        "INSERT_SELECTION", "INSERT_PROPERTY", "ATOM_PAIR", "INCR"};
    for (const char *meta : kMeta) {
        if (name == meta)
            return true;
    }
    return false;
}

// Serves a single read: the deadline starts counting at construction and fetches_ keeps rising, so
// run is called once per Reader.
class Reader {
public:
    Reader(const SelectionReadLimits &limits, bool text_only)
        : limits_(limits), text_only_(text_only), deadline_(Clock::now() + limits.time)
    {
    }
    ~Reader()
    {
        // xcb_connect returns a connection object even when it fails, and that object still has to
        // go through xcb_disconnect.
        if (connection_)
            xcb_disconnect(connection_);
    }

    std::expected<ClipboardContent, QString> run()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return std::unexpected(QStringLiteral("no X display can be reached"));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1x1 input-only window serves as the requestor for every conversion; the PropertyChange
        // mask makes the server report changes to its properties, and INCR transfers depend on
        // those reports.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        clipboard_ = atom("CLIPBOARD");
        incr_ = atom("INCR");

        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr),
            &std::free);
        // With no owner, or no answer to the owner query, the clipboard reads as empty content
        // rather than as an error.
        if (!owner || owner->owner == XCB_NONE)
            return ClipboardContent{};

        auto listed = fetch(atom("TARGETS"));
        if (!listed)
            return std::unexpected(QStringLiteral("the clipboard's owner did not answer in time"));
        std::vector<std::pair<QByteArray, xcb_atom_t>> targets;
        // The TARGETS value is a packed array of 32-bit atoms: 12 bytes give 3 atoms, and any
        // trailing partial atom is ignored.
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(listed->constData());
        for (qsizetype i = 0; i < listed->size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            const QByteArray name = atom_name(atoms[i]);
            // An atom whose name lookup fails yields an empty name and is dropped.
            if (!name.isEmpty() && !is_meta_target(name))
                targets.emplace_back(name, atoms[i]);
        }

        // The text first, then the rest: a slow or huge format must not cost
        // the text its time.
        std::stable_sort(targets.begin(), targets.end(), [](const auto &a, const auto &b) {
            // For [image/png, text/html, UTF8_STRING] the ranks are 2, 1, 0, giving the order
            // UTF8_STRING, text/html, image/png; the stable sort keeps the owner's order within
            // each rank.
            const auto rank = [](const QByteArray &name) {
                return name.startsWith("text/plain") || name == "UTF8_STRING" ? 0 : name.startsWith("text/") ? 1 : 2;
            };
            return rank(a.first) < rank(b.first);
        });
        ClipboardContent content;
        std::size_t total = 0;
        bool has_plain_text = false;
        for (const auto &[name, target] : targets)
            has_plain_text = has_plain_text || name.startsWith("text/plain");
        for (const auto &[name, target] : targets) {
            QString format;
            // Targets with a slash keep their name as the format; UTF8_STRING stands in as
            // "text/plain" only when the owner lists no text/plain target of its own.
            if (name.contains('/'))
                format = QString::fromLatin1(name);
            else if (name == "UTF8_STRING" && !has_plain_text)
                format = QStringLiteral("text/plain");
            else
                continue;  // other X text targets repeat the text in older encodings
            // The comparison is exact, so "text/plain;charset=UTF-8" with capitals is skipped in
            // text-only mode.
            if (text_only_ && format != QLatin1StringView("text/plain") &&
                format != QLatin1StringView("text/plain;charset=utf-8"))
                continue;
            // The deadline is checked before each fetch, so once it passes every remaining format
            // is logged and skipped without asking the owner.
            if (Clock::now() >= deadline_) {
                qCWarning(lcSelectionReader) << "clipboard formats left out, the owner was too slow:" << format;
                continue;
            }
            auto bytes = fetch(target);
            if (!bytes) {
                qCWarning(lcSelectionReader) << "clipboard format left out:" << format << bytes.error();
                continue;
            }
            // With total_bytes at 64 MiB and 60 MiB already taken, a 5 MiB format is left out, but
            // a smaller format later in the list can still fit because the loop continues.
            if (total + std::size_t(bytes->size()) > limits_.total_bytes) {
                qCWarning(lcSelectionReader) << "clipboard format left out, the content is too large:" << format;
                continue;
            }
            total += std::size_t(bytes->size());
            content.formats.append({format, *bytes});
        }
        return content;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // only_if_exists is 0, so the atom is created when the server does not know it yet; a
        // failed reply gives XCB_NONE.
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QByteArray atom_name(xcb_atom_t atom)
    {
        Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr), &std::free);
        if (!reply)
            return {};
        return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    }

    // The next event, or nothing once the deadline has passed.
    Reply<xcb_generic_event_t> next_event()
    {
        while (true) {
            // Events already queued are handed out even when the deadline has passed.
            if (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
                return {event, &std::free};
            if (xcb_connection_has_error(connection_))
                return {nullptr, &std::free};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0)
                return {nullptr, &std::free};
            // duration_cast truncates, so 1.6 ms left becomes 1; the extra millisecond keeps poll
            // from waking just before the deadline and spinning.
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()) + 1);
        }
    }

    // too_large marks a value that did not fit in one read of format_bytes; bytes then stays
    // empty.
    struct Piece {
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
        bool too_large = false;
    };

    // Reads the property the owner wrote, deleting it (which, during an
    // incremental transfer, asks for the next piece).
    std::optional<Piece> take_property()
    {
        // delete is 1 and the length counts 32-bit units: format_bytes of 32 MiB asks for 8388609
        // units, so a value of exactly 32 MiB comes back whole with bytes_after 0, and anything
        // larger leaves bytes_after above 0.
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                    std::uint32_t(limits_.format_bytes / 4 + 1)),
                                   nullptr),
            &std::free);
        xcb_flush(connection_);
        if (!reply)
            return std::nullopt;
        if (reply->bytes_after > 0)
            return Piece{reply->type, {}, true};
        return Piece{reply->type,
                     QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                xcb_get_property_value_length(reply.get())),
                     false};
    }

    std::expected<QByteArray, QString> fetch(xcb_atom_t target)
    {
        // A property of its own for every format: an owner still sending an
        // abandoned transfer cannot mix its pieces into the next one.
        property_ = atom(QByteArray("ORVIK_CLIPBOARD_SNAPSHOT_" + QByteArray::number(++fetches_)).constData());
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        // The owner's answer.
        while (true) {
            auto event = next_event();
            if (!event)
                return std::unexpected(QStringLiteral("no answer in time"));
            // The owner delivers SelectionNotify through SendEvent, which sets the top bit of
            // response_type; masking it lets those events match.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                continue;
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event.get());
            // Notifications for other requestors or for an earlier target are skipped while
            // waiting.
            if (notify->requestor != window_ || notify->target != target)
                continue;
            if (notify->property == XCB_NONE)
                return std::unexpected(QStringLiteral("the owner refused the format"));
            break;
        }
        auto first = take_property();
        if (!first)
            return std::unexpected(QStringLiteral("the answer could not be read"));
        if (first->too_large)
            return std::unexpected(QStringLiteral("the format is larger than allowed"));
        // An INCR type only announces the transfer; deleting that property inside take_property is
        // what makes the owner send the first piece.
        if (first->type != incr_)
            return first->bytes;
        // An incremental transfer: each deleted piece brings the next, an
        // empty piece ends it.
        QByteArray whole;
        while (true) {
            auto event = next_event();
            if (!event)
                return std::unexpected(QStringLiteral("the transfer did not finish in time"));
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            // Only new values count; the Delete notifications our own reads cause arrive on the
            // same property and are skipped.
            if (change->window != window_ || change->atom != property_ || change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            auto piece = take_property();
            if (!piece)
                return std::unexpected(QStringLiteral("the transfer broke off"));
            // The running size is checked before the empty-piece test, so a transfer grown past
            // format_bytes fails even if its end marker arrives next.
            if (piece->too_large || std::size_t(whole.size() + piece->bytes.size()) > limits_.format_bytes)
                return std::unexpected(QStringLiteral("the format is larger than allowed"));
            if (piece->bytes.isEmpty())
                return whole;
            whole += piece->bytes;
        }
    }

    const SelectionReadLimits limits_;
    const bool text_only_;
    const Clock::time_point deadline_;
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t clipboard_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
    int fetches_ = 0;
};

}  // namespace

std::expected<ClipboardContent, QString> read_x11_clipboard(bool text_only, const SelectionReadLimits &limits)
{
    // Each call builds a fresh Reader with its own connection, window and deadline.
    return Reader(limits, text_only).run();
}

}  // namespace orvik::platform
