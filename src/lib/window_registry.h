#pragma once
// The native windows by label. Each window is a top-level widget whose
// content comes from the user-interface layer through the view factory.

#include "bridge/bridge.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <expected>

namespace orvik::native {

struct WindowConfig {
    QString label;
    QString title;
    QString view_query;  // "" for the main view, "view=preview", ...
    QSize size;
    QSize minimum_size;
    Qt::WindowFlags flags = Qt::Window;
    bool show_without_activating = false;
    bool translucent = false;  // the window and its view let the desktop show through
    bool resizable = true;
    bool visible = true;
};

class WindowRegistry {
public:
    WindowRegistry() = default;
    ~WindowRegistry();  // the registry owns its windows
    WindowRegistry(const WindowRegistry &) = delete;
    WindowRegistry &operator=(const WindowRegistry &) = delete;

    void set_view_factory(bridge::ViewFactory factory) { factory_ = std::move(factory); }

    // Creates the window, or fails when the process has no display or the
    // label is taken. Main thread only.
    std::expected<QWidget *, QString> create(const WindowConfig &config);
    QWidget *find(const QString &label) const;

    // Replaces the content of a window with a freshly built view (the
    // user interface "reloading" its page).
    void rebuild_view(const QString &label);

    // Destroys every window with its view. The owner calls it while what
    // the views still use on the way out (the bridge) exists.
    void destroy_all();

private:
    QWidget *build_view(const QString &label, const QString &query) const;

    bridge::ViewFactory factory_;
    QHash<QString, QPointer<QWidget>> windows_;
    QHash<QString, QString> queries_;
};

bool has_display();

}  // namespace orvik::native
