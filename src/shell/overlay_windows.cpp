/*
 * Manages the recording-indicator badge and the preview window for the command dispatcher. Each
 * indicator command increments a generation counter in the shell's shared state. Delayed hides
 * capture that generation when they are armed and do nothing if it has moved on, so only the most
 * recent phase's timer can hide the badge. Window work runs on the main thread through
 * platform::on_main_thread, while the counter and the pending preview text live in shared state
 * and can be touched from the calling thread. Preview text is stored before the window is shown,
 * so a freshly created view can fetch it with take_preview_text.
 */
#include "src/shell/overlay_windows.h"

#include "bridge/event_table.h"
#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/platform/main_thread.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cmath>

namespace orvik::native {
namespace {

using namespace std::chrono_literals;

// How long a "done" badge stays up before it hides.
constexpr auto kDoneHideDelay = 720ms;
// A "processing" phase that receives no further command hides itself after this long.
constexpr auto kProcessingHideDelay = 90s;
// Also used by indicator_position to place the right edge, so it must equal the width set in
// indicator_config.
constexpr int kIndicatorWidth = 96;
constexpr int kIndicatorRightMargin = 2;

QString indicator_label()
{
    return QString::fromLatin1(kIndicatorLabel);
}

QString preview_label()
{
    return QString::fromLatin1(kPreviewLabel);
}

WindowConfig indicator_config()
{
    WindowConfig config;
    config.label = indicator_label();
    config.title = QStringLiteral("Orvik recording");
    config.view_query = QStringLiteral("view=recording-indicator");
    config.size = QSize(kIndicatorWidth, 64);
    // Without WindowDoesNotAcceptFocus and showing without activation the
    // window manager focuses the badge and dictated text lands in it.
    config.flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::NoDropShadowWindowHint;
    // Paired with WindowDoesNotAcceptFocus above: together they keep keyboard focus in the window
    // the user is dictating into.
    config.show_without_activating = true;
    config.translucent = true;
    config.resizable = false;
    config.visible = false;
    return config;
}

WindowConfig preview_config()
{
    WindowConfig config;
    config.label = preview_label();
    config.title = QStringLiteral("Orvik preview");
    config.view_query = QStringLiteral("view=preview");
    config.size = QSize(480, 260);
    config.minimum_size = QSize(360, 200);
    config.flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    config.visible = true;
    return config;
}

std::uint64_t next_indicator_generation(Shell &shell)
{
    // Increments under the shared state's lock and returns the new value, which later timers
    // compare against.
    return shell.state().indicatorPhase.with([](IndicatorPhaseData &data) { return ++data.generation; });
}

void hide_indicator_if_present(Shell &shell)
{
    // Does nothing when the badge was never created.
    if (QWidget *indicator = shell.windows().find(indicator_label()))
        indicator->hide();
}

// Hides the indicator after `delay` unless another indicator command ran in
// the meantime (each one moves the generation on).
void arm_recording_indicator_hide(Shell &shell, std::uint64_t generation, std::chrono::milliseconds delay)
{
    // The shell is captured by reference, so it must outlive every pending timer.
    shell.timers().run_after(delay, [&shell, generation] {
        // Checked on the timer's thread before hopping to the main thread; a newer indicator
        // command makes this tick a no-op.
        const bool current =
            shell.state().indicatorPhase.with([&](IndicatorPhaseData &data) { return data.generation == generation; });
        if (!current)
            return;
        (void)platform::on_main_thread(shell, [&shell]() -> std::expected<void, QString> {
            hide_indicator_if_present(shell);
            return {};
        });
    });
}

}  // namespace

QPoint indicator_position(const QRect &screen, qreal scale)
{
    // Example: a 1920-wide screen at scale 1.25 is 2400 physical pixels; the margin truncates to 2
    // and the width to 120, so x = 2278, which is 1822.4 logical and rounds to 1822. At scale 1 it
    // is also 1920 - 2 - 96 = 1822.
    const double physical_width = std::round(screen.width() * scale);
    const double x = physical_width - std::trunc(kIndicatorRightMargin * scale) - std::trunc(kIndicatorWidth * scale);
    // Converts back to logical pixels, offsets by the screen's origin and keeps the badge flush
    // with the screen's top.
    return QPoint(screen.x() + static_cast<int>(std::lround(x / scale)), screen.y());
}

std::expected<QWidget *, QString> ensure_recording_indicator_window(Shell &shell)
{
    // Reuses an existing window, so repeated calls never build a second badge.
    if (QWidget *existing = shell.windows().find(indicator_label()))
        return existing;
    auto created = shell.windows().create(indicator_config());
    if (!created)
        return std::unexpected(QStringLiteral("could not build recording-indicator window: ") + created.error());
    // Without a primary screen the window stays wherever it was created.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        (*created)->move(indicator_position(screen->geometry(), screen->devicePixelRatio()));
    return *created;
}

bridge::Result show_recording_indicator(Shell &shell)
{
    // Moving the generation cancels any pending hide, so a "done" timer armed earlier cannot hide
    // the badge shown now.
    next_indicator_generation(shell);
    return platform::on_main_thread(shell, [&shell]() -> bridge::Result {
        auto indicator = ensure_recording_indicator_window(shell);
        if (!indicator)
            return std::unexpected(indicator.error());
        (*indicator)->show();
        return QJsonValue(QJsonValue::Null);
    });
}

bridge::Result set_recording_indicator_phase(Shell &shell, const QString &phase)
{
    // Taken before the main-thread hop; the hide armed below compares against this value.
    const std::uint64_t generation = next_indicator_generation(shell);

    // "hidden" is a valid phase that hides the badge instead of showing it; it has still moved the
    // generation, which cancels any pending hide.
    if (phase == QLatin1StringView("hidden")) {
        return platform::on_main_thread(shell, [&shell]() -> bridge::Result {
            hide_indicator_if_present(shell);
            return QJsonValue(QJsonValue::Null);
        });
    }
    // Checked after the generation moved, so even an unknown phase cancels a pending hide before
    // the error is returned.
    if (phase != QLatin1StringView("recording") && phase != QLatin1StringView("processing") &&
        phase != QLatin1StringView("done"))
        return std::unexpected(QStringLiteral("unknown recording indicator phase: ") + phase);

    auto shown = platform::on_main_thread(shell, [&shell, phase]() -> bridge::Result {
        auto indicator = ensure_recording_indicator_window(shell);
        if (!indicator)
            return std::unexpected(indicator.error());
        // The phase event goes out before show, so the view can change its look before the badge
        // appears.
        shell.emit_event(QString::fromLatin1(bridge::events::kIndicatorPhase), phase);
        (*indicator)->show();
        return QJsonValue(QJsonValue::Null);
    });
    // No hide timer is armed when showing failed.
    if (!shown)
        return shown;
    // "recording" arms no timer: the badge stays until another indicator command.
    if (phase == QLatin1StringView("processing"))
        arm_recording_indicator_hide(shell, generation, kProcessingHideDelay);
    else if (phase == QLatin1StringView("done"))
        arm_recording_indicator_hide(shell, generation, kDoneHideDelay);
    return shown;
}

bridge::Result hide_recording_indicator(Shell &shell)
{
    next_indicator_generation(shell);
    return platform::on_main_thread(shell, [&shell]() -> bridge::Result {
        hide_indicator_if_present(shell);
        return QJsonValue(QJsonValue::Null);
    });
}

bridge::Result show_preview_window(Shell &shell, const QString &text)
{
    // Empty text is rejected before any state changes.
    if (text.isEmpty())
        return std::unexpected(QStringLiteral("preview payload is empty"));
    // Stored before the hop so a window created below can fetch it when its view loads.
    shell.state().pendingPreviewText.with([&](PendingPreviewData &data) { data.text = text; });

    return platform::on_main_thread(shell, [&shell, text]() -> bridge::Result {
        // An existing window's view has already loaded, so it is restored, raised, focused and
        // sent the text as an event.
        if (QWidget *preview = shell.windows().find(preview_label())) {
            preview->show();
            if (preview->isMinimized())
                preview->showNormal();
            preview->raise();
            preview->activateWindow();
            shell.emit_event(QString::fromLatin1(bridge::events::kPreviewText), text);
            return QJsonValue(QJsonValue::Null);
        }
        // A new window's view pulls the text itself when it loads.
        auto created = shell.windows().create(preview_config());
        if (!created)
            return std::unexpected(QStringLiteral("could not build preview window: ") + created.error());
        (*created)->raise();
        (*created)->activateWindow();
        return QJsonValue(QJsonValue::Null);
    });
}

bridge::Result take_preview_text(Shell &shell)
{
    const auto text = shell.state().pendingPreviewText.with([](PendingPreviewData &data) { return data.text; });
    // Null when no text has been stored.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

bridge::Result hide_preview_window(Shell &shell)
{
    return platform::on_main_thread(shell, [&shell]() -> bridge::Result {
        if (QWidget *preview = shell.windows().find(preview_label()))
            preview->hide();
        return QJsonValue(QJsonValue::Null);
    });
}

// Registers six commands; only the show and phase commands are placed in order, the rest take the
// dispatcher's default placement.
void register_overlay_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    // In order, like the tray: the indicator shows the phase sent last.
    dispatcher.register_command(
        "orvik_show_recording_indicator", [&shell](const CommandArgs &) { return show_recording_indicator(shell); },
        Placement::InOrder);
    dispatcher.register_command(
        "orvik_set_recording_indicator_phase",
        [&shell](const CommandArgs &args) { return set_recording_indicator_phase(shell, args.string("phase")); },
        Placement::InOrder);
    dispatcher.register_command("orvik_hide_recording_indicator",
                                [&shell](const CommandArgs &) { return hide_recording_indicator(shell); });
    dispatcher.register_command("orvik_show_preview_window", [&shell](const CommandArgs &args) {
        return show_preview_window(shell, args.string("text"));
    });
    dispatcher.register_command("orvik_take_preview_text",
                                [&shell](const CommandArgs &) { return take_preview_text(shell); });
    dispatcher.register_command("orvik_hide_preview_window",
                                [&shell](const CommandArgs &) { return hide_preview_window(shell); });
}

}  // namespace orvik::native
