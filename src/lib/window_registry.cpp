/*
 * Keeps top-level windows by label. create() builds a QWidget from a WindowConfig and gives it a
 * zero-margin vertical layout holding whatever view the factory makes for the label and query. It
 * stores the query, so rebuild_view can later replace that view with a fresh one. destroy_all
 * deletes every window still registered.
 */
#include "src/lib/window_registry.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace orvik::native {

bool has_display()
{
    // False without a QGuiApplication, and false on the offscreen and minimal platforms, which
    // show nothing.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1StringView("offscreen") && platform != QLatin1StringView("minimal");
}

WindowRegistry::~WindowRegistry()
{
    destroy_all();
}

void WindowRegistry::destroy_all()
{
    // The map is emptied before any deletion, so find() during teardown sees no window.
    const auto windows = std::exchange(windows_, {});
    for (const auto &window : windows)
        delete window.data();
}

QWidget *WindowRegistry::build_view(const QString &label, const QString &query) const
{
    return factory_ ? factory_(label, query) : nullptr;
}

std::expected<QWidget *, QString> WindowRegistry::create(const WindowConfig &config)
{
    // Only a QGuiApplication is checked here, so windows are still created on the platforms
    // has_display rejects.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::unexpected(QStringLiteral("no display is available for window %1").arg(config.label));
    // A label can be used only once; a second create with it fails.
    if (find(config.label))
        return std::unexpected(QStringLiteral("a window labelled %1 already exists").arg(config.label));

    auto *window = new QWidget(nullptr, config.flags);
    window->setObjectName(config.label);
    window->setWindowTitle(config.title);
    window->setAttribute(Qt::WA_ShowWithoutActivating, config.show_without_activating);
    if (config.translucent) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setAttribute(Qt::WA_NoSystemBackground);
    }
    window->resize(config.size);
    // A fixed size wins over minimum_size, which is then ignored.
    if (!config.resizable)
        window->setFixedSize(config.size);
    else if (config.minimum_size.isValid())
        window->setMinimumSize(config.minimum_size);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *view = build_view(config.label, config.view_query))
        layout->addWidget(view);

    windows_.insert(config.label, window);
    queries_.insert(config.label, config.view_query);
    if (config.visible)
        window->show();
    return window;
}

QWidget *WindowRegistry::find(const QString &label) const
{
    return windows_.value(label).data();
}

void WindowRegistry::rebuild_view(const QString &label)
{
    QWidget *window = find(label);
    if (!window)
        return;
    auto *layout = window->layout();
    // Taking item 0 until null empties the layout; the old view is deleted along with its item.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (QWidget *view = build_view(label, queries_.value(label)))
        layout->addWidget(view);
}

}  // namespace orvik::native
