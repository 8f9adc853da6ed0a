#pragma once

#include "src/platform/tray.h"

#include <QObject>

#include <memory>
#include <mutex>

class QMenu;
class QSystemTrayIcon;

namespace orvik::platform {

// The tray through Qt's system tray icon (a StatusNotifierItem or an XEmbed
// tray host on Linux). Calls from worker threads are carried to the main
// thread, where the icon lives.
class QtTray final : public QObject, public Tray {
    Q_OBJECT
public:
    QtTray();
    ~QtTray() override;

    std::expected<void, QString> create(const TrayIconSetup &setup) override;
    bool has_icon(const QString &id) const override;
    bool host_available() const override;
    std::expected<void, QString> set_tooltip(const QString &id, const QString &text) override;
    std::expected<void, QString> set_image(const QString &id, const QImage &image) override;

    // For desktop tests: the live icon and its menu (main thread only).
    QSystemTrayIcon *icon() const { return icon_.get(); }

private:
    mutable std::mutex mutex_;
    QString id_;  // guarded: read by worker threads
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace orvik::platform
