/*
 * Builds one Qt system tray icon with a context menu from a TrayIconSetup and lets any thread
 * change its tooltip or image afterwards. create runs where the icon lives: it builds the menu,
 * wires the menu and click handlers, shows the icon and records its id last, under the mutex.
 * has_icon compares against that id under the lock. The setters check the id on the calling thread
 * and then hand the widget change to on_main_thread.
 */
#include "src/platform/qt_tray.h"

#include "src/platform/main_thread.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace orvik::platform {

QtTray::QtTray() = default;

QtTray::~QtTray()
{
    // The menu outlives the icon that shows it.
    icon_.reset();
    menu_.reset();
}

std::expected<void, QString> QtTray::create(const TrayIconSetup &setup)
{
    // QMenu is a widget, so a QGuiApplication or core application is refused.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return std::unexpected(QStringLiteral("the tray needs a widget application"));
    // A second create is refused; this object holds only one icon.
    if (icon_)
        return std::unexpected(QStringLiteral("the tray icon %1 exists already").arg(id_));

    auto menu = std::make_unique<QMenu>();
    for (const TrayMenuEntry &entry : setup.menu) {
        // An entry with an empty id becomes a separator, and its text is ignored.
        if (entry.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.text);
        action->setObjectName(entry.id);
        // Each action keeps its own copy of the handler and id; with `this` as context, the
        // connection ends when the tray is destroyed.
        connect(action, &QAction::triggered, this, [handler = setup.on_menu_item, id = entry.id] {
            if (handler)
                handler(id);
        });
    }

    auto icon = std::make_unique<QSystemTrayIcon>(setup.icon);
    icon->setObjectName(setup.id);
    icon->setToolTip(setup.tooltip);
    icon->setContextMenu(menu.get());
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [handler = setup.on_left_click](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is the primary button's click; the context menu opens
                // on its own, and double clicks and middle clicks do nothing.
                if (reason == QSystemTrayIcon::Trigger && handler)
                    handler();
            });
    icon->show();

    menu_ = std::move(menu);
    icon_ = std::move(icon);
    // id_ is set only after icon_ and menu_ are in place, so has_icon cannot pass for a half-built
    // tray.
    std::lock_guard lock(mutex_);
    id_ = setup.id;
    return {};
}

bool QtTray::has_icon(const QString &id) const
{
    std::lock_guard lock(mutex_);
    // Before create, id_ is empty, so every id is rejected, an empty one included.
    return !id_.isEmpty() && id_ == id;
}

std::expected<void, QString> QtTray::set_tooltip(const QString &id, const QString &text)
{
    if (!has_icon(id))
        return std::unexpected(QStringLiteral("there is no tray icon %1").arg(id));
    return on_main_thread(*this, [this, text]() -> std::expected<void, QString> {
        icon_->setToolTip(text);
        return {};
    });
}

std::expected<void, QString> QtTray::set_image(const QString &id, const QImage &image)
{
    if (!has_icon(id))
        return std::unexpected(QStringLiteral("there is no tray icon %1").arg(id));
    // A null image is rejected before any hop to the main thread.
    if (image.isNull())
        return std::unexpected(QStringLiteral("the image is empty"));
    return on_main_thread(*this, [this, image]() -> std::expected<void, QString> {
        // Pixmaps may only be made on the main thread.
        icon_->setIcon(QIcon(QPixmap::fromImage(image)));
        return {};
    });
}

bool QtTray::host_available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

}  // namespace orvik::platform
