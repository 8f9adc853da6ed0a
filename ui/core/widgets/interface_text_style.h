#pragma once
// The application style: the platform's own, except that the short texts a
// style draws itself (button, check box and radio button labels, combo box
// and group box titles) are laid out in the direction of the widget they
// belong to. Qt lays them out in the application's direction otherwise, so
// in a right-to-left interface a Hebrew button that ends with a Latin name,
// a hotkey in brackets or an arrow would read in the wrong order. Header
// only, so that the test programs' main installs the same style.

#include <QPainter>
#include <QProxyStyle>
#include <QWidget>

namespace orvik::ui {

class InterfaceTextStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override
    {
        // A widget paints on itself; a pixmap or an image keeps the painter's direction.
        const QPaintDevice *device = painter->device();
        const auto *widget =
            device && device->devType() == QInternal::Widget ? static_cast<const QWidget *>(device) : nullptr;
        const Qt::LayoutDirection painterDirection = painter->layoutDirection();
        if (widget)
            painter->setLayoutDirection(widget->layoutDirection());
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        painter->setLayoutDirection(painterDirection);
    }
};

}  // namespace orvik::ui
