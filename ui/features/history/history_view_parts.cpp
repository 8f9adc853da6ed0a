/*
 * Three helpers that know nothing of History. WrappedLabel caches its heightForWidth answers for
 * the current text. PopupPanel places itself under its anchor button and deletes itself once
 * hidden. ListBatch keeps a list hidden for its own lifetime, so showing many rows costs one
 * layout. Each object keeps only its own state.
 */
#include "ui/features/history/history_view_parts.h"

#include "ui/core/widgets/view_style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace orvik::ui {

// ---- WrappedLabel

WrappedLabel::WrappedLabel(QWidget *parent) : QLabel(parent)
{
    // Plain text makes the label show markup in a dictation as typed instead of interpreting it as
    // rich text.
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

int WrappedLabel::heightForWidth(int width) const
{
    // A new text makes every remembered height stale, so the cache starts over on the first query
    // after setText.
    if (text() != measured_) {
        heights_.clear();
        measured_ = text();
    }
    for (const auto &[w, h] : heights_) {
        if (w == width)
            return h;
    }
    const int height = QLabel::heightForWidth(width);
    // The cache is a small first-in, first-out list: with widths 300, 320, 340 and 360 remembered,
    // asking for 380 drops 300.
    if (heights_.size() == kRemembered)
        heights_.removeFirst();
    heights_.append({width, height});
    return height;
}

void WrappedLabel::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    // Each of these changes how the text wraps, so the heights remembered so far would be wrong.
    case QEvent::ContentsRectChange: heights_.clear(); break;
    default: break;
    }
    QLabel::changeEvent(event);
}

// ---- PopupPanel

PopupPanel::PopupPanel(QPushButton *anchor) : QFrame(anchor, Qt::Popup), anchor_(anchor)
{
    setStyleSheet(viewStyleSheet());
    setLayoutDirection(anchor->layoutDirection());
}

void PopupPanel::open()
{
    fit();
    show();
}

void PopupPanel::fit()
{
    adjustSize();
    const QSize size = sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right, the panel's right edge goes under the button's: a 100-wide button and a
    // 240-wide panel give x = -140 from the button's origin. Right to left, the left edges meet at
    // 0. The 4 pixels leave a gap below the button.
    QPoint at = anchor_->mapToGlobal(QPoint(rtl ? 0 : anchor_->width() - size.width(), anchor_->height() + 4));
    if (const QScreen *screen = anchor_->screen()) {
        const QRect area = screen->availableGeometry();
        // The max keeps the clamp's upper bound at or above its lower one when the panel is wider
        // than the screen, so the panel is pinned to the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        // With no room below, the panel flips above the button with the same 4-pixel gap.
        if (at.y() + size.height() > area.bottom())
            at.setY(anchor_->mapToGlobal(QPoint(0, 0)).y() - size.height() - 4);
    }
    move(at);
}

void PopupPanel::closeToButton()
{
    close();
    anchor_->setFocus(Qt::OtherFocusReason);
}

void PopupPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    if (onEscape)
        onEscape();
    closeToButton();
}

void PopupPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // exchange empties the callback before calling it, so a second hide cannot call it again.
    if (auto hidden = std::exchange(onHidden, nullptr))
        hidden();
    // Any hide ends the panel, so each opening needs a new PopupPanel.
    deleteLater();
}

// ---- ListBatch

ListBatch::ListBatch(QWidget *list) : list_(list), focus_(list->window()->focusWidget())
{
    // The focus widget was taken in the initialiser list, before hide() could move the focus away.
    // A list that is already hidden is left alone and is not shown at the end.
    if (list_->isHidden())
        list_ = nullptr;  // nothing on screen to spare
    else
        list_->hide();
}

ListBatch::~ListBatch()
{
    if (!list_)
        return;
    list_->show();
    // Focus goes back only if that widget still exists (QPointer is null once it is deleted), is
    // visible and has lost the focus.
    if (focus_ && focus_->isVisible() && focus_->window()->focusWidget() != focus_)
        focus_->setFocus(Qt::OtherFocusReason);
}

}  // namespace orvik::ui
