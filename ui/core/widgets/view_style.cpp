/*
 * Loads the shared style sheet from compiled-in resources once per process, and restyles a widget
 * when a property the sheet selects on changes.
 */
#include "ui/core/widgets/view_style.h"

#include <QFile>
#include <QStyle>
#include <QWidget>

// Resources of a static library are registered by name from outside any
// namespace.
static void initialiseUiAssets()
{
    Q_INIT_RESOURCE(ui_assets);
}

namespace orvik::ui {

QString viewStyleSheet()
{
    static const QString sheet = [] {
        initialiseUiAssets();
        QFile file(QStringLiteral(":/orvik/ui/views.qss"));
        // A resource that cannot be opened yields an empty sheet, and that empty sheet is cached
        // like any other.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return sheet;
}

void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Unpolishing and then polishing makes the style apply the property selectors again for the
    // new value.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

}  // namespace orvik::ui
