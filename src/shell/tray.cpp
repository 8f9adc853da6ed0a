/*
 * Builds the tray icon and its menu, routes menu clicks, and drives the tooltip and the blinking
 * recording image. set_tray_recording stores the recording flag and increments a generation in
 * shared state, then starts a chain of timer ticks in blink. Each tick re-checks both values and
 * reschedules itself only while they still match, so a newer call or a stop ends the earlier
 * chain. Menu items either act on the main window directly or are forwarded to the user interface
 * as tray-action events.
 */
#include "src/shell/tray.h"

#include "bridge/event_table.h"
#include "src/lib/app_identity.h"
#include "src/lib/command_dispatcher.h"
#include "src/lib/shell.h"
#include "src/shell/tray_images.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>

namespace orvik::native {
namespace {

using namespace std::chrono_literals;

// Each tick flips between the recording and idle images, so one full on-and-off cycle takes 1.2 s.
constexpr auto kBlinkInterval = 600ms;
// Limit in Unicode characters used by tray_tooltip_for before it truncates.
constexpr qsizetype kTooltipCharacters = 80;

QString tray_id()
{
    return QString::fromLatin1(kTrayIconId);
}

void hide_main_window(Shell &shell)
{
    if (QWidget *main = shell.windows().find(QString::fromLatin1(kMainWindowLabel)))
        main->hide();
}

void on_menu_item(Shell &shell, const QString &id)
{
    if (id == QLatin1StringView("show")) {
        show_main_window(shell);
    } else if (id == QLatin1StringView("hide")) {
        hide_main_window(shell);
    } else if (id == QLatin1StringView("start-recording") || id == QLatin1StringView("view-history")) {
        show_main_window(shell);
        shell.emit_event(QString::fromLatin1(bridge::events::kTrayAction), id);
    } else if (id == QLatin1StringView("quit")) {
        // Ends the application's event loop with status 0.
        QCoreApplication::exit(0);
    }
}

// One tick of the blink started with `generation`: it ends as soon as the
// recording stops or a newer call took over, so at most one keeps going.
void blink(Shell &shell, std::uint64_t generation, TrayImage showing)
{
    shell.timers().run_after(kBlinkInterval, [&shell, generation, showing] {
        const bool current = shell.state().trayBlink.with(
            [&](TrayBlinkData &data) { return data.recording && data.generation == generation; });
        // Also stops once the tray icon is gone.
        if (!current || !shell.tray().has_icon(tray_id()))
            return;
        const TrayImage next = showing == TrayImage::Recording ? TrayImage::Idle : TrayImage::Recording;
        // A failed image update ends the chain instead of retrying.
        if (!shell.tray().set_image(tray_id(), tray_image(next)))
            return;
        blink(shell, generation, next);
    });
}

}  // namespace

std::expected<void, QString> build_tray(Shell &shell)
{
    const QIcon icon = QGuiApplication::windowIcon();
    // The tray reuses the application's window icon; without one, creation fails before the tray
    // is touched.
    if (icon.isNull())
        return std::unexpected(QStringLiteral("could not build tray: the application has no default window icon"));

    platform::TrayIconSetup setup;
    setup.id = tray_id();
    setup.tooltip = QString::fromUtf8(kMainWindowTitle);
    setup.icon = icon;
    setup.menu = {
        {QStringLiteral("show"), QStringLiteral("Open Orvik")},
        {QStringLiteral("hide"), QStringLiteral("Hide window")},
        {QStringLiteral("start-recording"), QStringLiteral("Start Recording")},
        {QStringLiteral("view-history"), QStringLiteral("View History")},
        {QString(), QString()},
        {QStringLiteral("quit"), QStringLiteral("Quit Orvik")},
    };
    // The shell is captured by reference and must outlive the tray's callbacks.
    setup.on_menu_item = [&shell](const QString &id) { on_menu_item(shell, id); };
    setup.on_left_click = [&shell] { show_main_window(shell); };
    return shell.tray().create(setup);
}

void show_main_window(Shell &shell)
{
    QWidget *main = shell.windows().find(QString::fromLatin1(kMainWindowLabel));
    // Does nothing before the main window exists.
    if (!main)
        return;
    main->show();
    // show alone leaves a minimized window minimized.
    if (main->isMinimized())
        main->showNormal();
    main->raise();
    main->activateWindow();
}

QString tray_tooltip_for(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Orvik — Type at the speed of speech");
    // Counted in characters, not UTF-16 units: a character outside the basic
    // plane is one character and is never cut in half.
    const QList<uint> characters = text.toUcs4();
    // Example: text of up to 80 characters is shown whole; a 100-character text keeps its first 80
    // followed by an ellipsis.
    if (characters.size() <= kTooltipCharacters)
        return QStringLiteral("Orvik · last: ") + text;
    // toUcs4 yields 32-bit code points, so the data is read as char32_t.
    const auto *first = reinterpret_cast<const char32_t *>(characters.constData());
    return QStringLiteral("Orvik · last: ") + QString::fromUcs4(first, kTooltipCharacters) + QChar(0x2026);
}

bridge::Result set_tray_tooltip(Shell &shell, const QString &text)
{
    const QString tooltip = tray_tooltip_for(text);
    if (!shell.tray().has_icon(tray_id()))
        return std::unexpected(QStringLiteral("tray icon not initialised"));
    if (auto set = shell.tray().set_tooltip(tray_id(), tooltip); !set)
        return std::unexpected(QStringLiteral("could not update tray tooltip: ") + set.error());
    return QJsonValue(QJsonValue::Null);
}

bridge::Result set_tray_recording(Shell &shell, bool recording)
{
    // The flag and the generation change together under one lock, so a tick never sees a new flag
    // paired with an old generation.
    const std::uint64_t generation = shell.state().trayBlink.with([&](TrayBlinkData &data) {
        data.recording = recording;
        return ++data.generation;
    });
    // Shared state is already updated, so even without an icon a stop ends any running blink
    // chain.
    if (!shell.tray().has_icon(tray_id()))
        return std::unexpected(QStringLiteral("tray icon not initialised"));
    const TrayImage image = recording ? TrayImage::Recording : TrayImage::Idle;
    if (auto set = shell.tray().set_image(tray_id(), tray_image(image)); !set)
        return std::unexpected(QStringLiteral("could not update tray icon: ") + set.error());
    if (recording)
        blink(shell, generation, TrayImage::Recording);
    return QJsonValue(QJsonValue::Null);
}

void register_tray_commands(CommandDispatcher &dispatcher, Shell &shell)
{
    // In order: a "stopped" sent right after "recording" must not be
    // overtaken and leave the tray blinking.
    dispatcher.register_command(
        "orvik_set_tray_tooltip",
        [&shell](const CommandArgs &args) { return set_tray_tooltip(shell, args.string("text")); }, Placement::InOrder);
    dispatcher.register_command(
        "orvik_set_tray_recording",
        [&shell](const CommandArgs &args) { return set_tray_recording(shell, args.boolean("recording")); },
        Placement::InOrder);
}

}  // namespace orvik::native
