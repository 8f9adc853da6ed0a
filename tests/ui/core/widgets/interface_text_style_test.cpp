// The application style lays out the texts it draws itself in the direction
// of the widget they belong to, whatever the application's direction, and
// leaves the painter as it found it.

#include "ui/core/widgets/interface_text_style.h"

#include <QCheckBox>
#include <QCommonStyle>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include <gtest/gtest.h>

using orvik::ui::InterfaceTextStyle;

namespace {

// Records the direction each text is laid out in, as the platform style
// below the application's would see it.
class RecordingStyle final : public QCommonStyle {
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        directions.append(painter->layoutDirection());
        QCommonStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
    mutable QList<Qt::LayoutDirection> directions;
};

// A fresh style per case, which outlives its button.
struct StyledButton {
    explicit StyledButton(QAbstractButton *made)
        : recording(new RecordingStyle), style(std::make_unique<InterfaceTextStyle>(recording)), button(made)
    {
        button->setStyle(style.get());
    }
    RecordingStyle *recording;  // owned by the proxy
    std::unique_ptr<InterfaceTextStyle> style;
    std::unique_ptr<QAbstractButton> button;
};

}  // namespace

TEST(InterfaceTextStyle, ButtonTextsAreLaidOutInTheirWidgetsDirection)
{
    // A Hebrew text that ends with a Latin name reads wrongly in any other direction.
    const QString text = QStringLiteral("הפעלה מחדש של Orvik");
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
                 new QPushButton(text), new QCheckBox(text), new QRadioButton(text)}) {
            SCOPED_TRACE(std::string(button->metaObject()->className()) +
                         (direction == Qt::RightToLeft ? " right to left" : " left to right"));
            StyledButton styled(button);
            styled.button->setLayoutDirection(direction);
            styled.button->resize(styled.button->sizeHint());
            styled.button->grab();
            EXPECT_FALSE(styled.recording->directions.isEmpty());
            for (const Qt::LayoutDirection drawn : std::as_const(styled.recording->directions))
                EXPECT_EQ(drawn, direction);
        }
    }
}

TEST(InterfaceTextStyle, APainterOnAnImageKeepsItsDirection)
{
    auto *recording = new RecordingStyle;
    const InterfaceTextStyle style(recording);
    QImage image(200, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setLayoutDirection(Qt::RightToLeft);
    style.drawItemText(&painter, image.rect(), Qt::AlignLeft, QPalette(), true, QStringLiteral("Orvik"));
    painter.setLayoutDirection(Qt::LeftToRight);
    style.drawItemText(&painter, image.rect(), Qt::AlignLeft, QPalette(), true, QStringLiteral("Orvik"));
    EXPECT_EQ(recording->directions, (QList<Qt::LayoutDirection>{Qt::RightToLeft, Qt::LeftToRight}));
    EXPECT_EQ(painter.layoutDirection(), Qt::LeftToRight);
}
