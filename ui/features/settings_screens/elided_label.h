#pragma once
// A one-line label that shortens its text with an ellipsis when the room is
// too narrow for it, instead of pushing the room wider. Terms and snippet
// triggers may be 80 characters without a space, and the rooms must fit
// 340 pixels. The full text stays in the tooltip and the accessible name.

#include <QLabel>

namespace orvik::ui {

class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    const QString &fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    void alignToLayout();

    QString full_;
};

}  // namespace orvik::ui
