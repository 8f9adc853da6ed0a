#pragma once
// The system tray: one icon with a tooltip, an image and a menu.
// create() runs on the main thread; the setters may be called from any thread.

#include <QIcon>
#include <QImage>
#include <QString>

#include <expected>
#include <functional>
#include <vector>

namespace orvik::platform {

struct TrayMenuEntry {
    QString id;  // empty for a separator
    QString text;
};

struct TrayIconSetup {
    QString id;
    QString tooltip;
    QIcon icon;
    std::vector<TrayMenuEntry> menu;
    std::function<void(const QString &id)> on_menu_item;  // main thread
    std::function<void()> on_left_click;                  // main thread, on release
};

class Tray {
public:
    virtual ~Tray() = default;

    virtual std::expected<void, QString> create(const TrayIconSetup &setup) = 0;
    virtual bool has_icon(const QString &id) const = 0;
    // Whether the desktop runs a tray host that shows the icon; without one
    // the icon is invisible and cannot bring a hidden window back.
    virtual bool host_available() const = 0;
    virtual std::expected<void, QString> set_tooltip(const QString &id, const QString &text) = 0;
    virtual std::expected<void, QString> set_image(const QString &id, const QImage &image) = 0;
};

}  // namespace orvik::platform
