/*
 * Lays widgets out in lines that wrap, either flowing, where each entry gets its preferred width
 * and a line breaks when the next entry would not fit, or as a grid of equal cells. Each entry
 * keeps its item, its stretch and whether it holds to the trailing end. setGeometry and
 * heightForWidth both go through arrange, the latter as a dry run whose height is cached per width
 * until invalidate clears the cache. Every change to the entries invalidates. Positions are worked
 * out from the left and mirrored by QStyle::visualRect for a right-to-left parent.
 */
#include "ui/core/widgets/flow_layout.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace orvik::ui {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing)
{
    // No margins by default, so only the spacing arguments separate the entries.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items: each is taken off the list first and then deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    addChildWidget(widget);
    // Either AlignTrailing or AlignRight marks the entry as trailing; all other alignment flags
    // are dropped.
    entries_.append({new QWidgetItem(widget), stretch, bool(alignment & (Qt::AlignTrailing | Qt::AlignRight))});
    invalidate();
}

void FlowLayout::setUniformCells(int maxColumns)
{
    // A negative count becomes 0, which turns the grid off and brings back flowing lines.
    uniformColumns_ = std::max(0, maxColumns);
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    entries_.append({item, 0, false});
    invalidate();
}

int FlowLayout::count() const
{
    return int(entries_.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= entries_.size())
        return nullptr;
    QLayoutItem *item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expanding direction is reported; arrange hands the room left on a line to stretched or
    // trailing entries itself.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // Only the last width is remembered, so asking for two widths in turn computes each one again.
    if (width != cachedWidth_) {
        cachedHeight_ = arrange(QRect(0, 0, width, 0), true);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

QSize FlowLayout::minimumSize() const
{
    // The minimum width is the widest of the entries' narrowest widths; a label that does not wrap
    // cannot go below its preferred width.
    int width = 0;
    for (const Entry &entry : entries_) {
        if (!entry.item->isEmpty())
            width = std::max(width, narrowestWidth(entry));
    }
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    // The minimum height is measured at the preferred width, that is, the height of the layout
    // laid out as wide as it wants.
    return {width, heightForWidth(sizeHint().width())};
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    int widest = 0;
    for (const Entry &entry : entries_) {
        if (entry.item->isEmpty())
            continue;
        const int preferred = preferredWidth(entry);
        widest = std::max(widest, preferred);
        // All shown entries on one line with spacing between them: preferred widths 100 and 80
        // with spacing 12 give 192.
        width += preferred + (shown++ ? horizontalSpacing_ : 0);
        height = std::max(height, heightAt(entry, preferred));
    }
    // In grid mode the width becomes the widest entry times the columns used: 3 entries, a limit
    // of 2, widest 90 and spacing 12 give 2*90+12 = 192.
    if (uniformColumns_ > 0 && shown > 0) {
        const int columns = std::min(uniformColumns_, shown);
        width = columns * widest + (columns - 1) * horizontalSpacing_;
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, false);
}

void FlowLayout::invalidate()
{
    cachedWidth_ = -1;
    QLayout::invalidate();
}

int FlowLayout::preferredWidth(const Entry &entry, int available) const
{
    const int hint = entry.item->sizeHint().width();
    const auto *label = qobject_cast<const QLabel *>(entry.item->widget());
    // With no width to fit into, or for anything but a wrapping label, the size hint is the
    // answer.
    if (available <= 0 || !label || !label->wordWrap())
        return hint;
    // The narrowest width that keeps the text on one line, if the line has it.
    const int oneLine = label->heightForWidth(QWIDGETSIZE_MAX / 2);
    // Text that wraps even at the full available width takes its hint and wraps beside the other
    // entries.
    if (label->heightForWidth(available) > oneLine)
        return hint;
    int narrow = std::min(label->minimumSizeHint().width(), available);
    int wide = available;
    // Binary search for the smallest width at which the height still equals the one-line height.
    // Heights only grow as the width shrinks, so the range closes in: between 40 and 200 it tries
    // 120 first, then the lower or the upper half.
    while (narrow < wide) {
        const int middle = narrow + (wide - narrow) / 2;
        if (label->heightForWidth(middle) > oneLine)
            narrow = middle + 1;
        else
            wide = middle;
    }
    return wide;
}

int FlowLayout::narrowestWidth(const Entry &entry) const
{
    // Only what wraps its text may go below its preferred width.
    return entry.item->hasHeightForWidth() ? entry.item->minimumSize().width() : preferredWidth(entry);
}

int FlowLayout::heightAt(const Entry &entry, int width) const
{
    return entry.item->hasHeightForWidth() ? entry.item->heightForWidth(width) : entry.item->sizeHint().height();
}

int FlowLayout::arrange(const QRect &rect, bool dryRun) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    // A rect smaller than its margins counts as width 0 rather than a negative width.
    const int width = std::max(0, area.width());
    const QWidget *parent = parentWidget();
    const Qt::LayoutDirection direction = parent ? parent->layoutDirection() : QApplication::layoutDirection();

    QList<const Entry *> shown;
    for (const Entry &entry : entries_) {
        if (!entry.item->isEmpty())
            shown.append(&entry);
    }

    // Lines of entries with the width each gets.
    struct Line {
        QList<const Entry *> entries;
        QList<int> widths;
        QList<int> offsets;
    };
    QList<Line> lines;
    if (uniformColumns_ > 0) {
        int widest = 0;
        for (const Entry *entry : shown)
            widest = std::max(widest, preferredWidth(*entry, width));
        // As many columns of the widest entry plus spacing as fit, with one spacing added back
        // because the last column has none. Width 400, widest 120 and spacing 12 give 412/132 = 3
        // columns, clamped between 1 and the limit.
        const int columns =
            std::clamp((width + horizontalSpacing_) / std::max(1, widest + horizontalSpacing_), 1, uniformColumns_);
        // The cells share the full width evenly, so they may be wider than the widest entry: (400
        // - 2*12)/3 = 125.
        const int cell = std::max(0, (width - (columns - 1) * horizontalSpacing_) / columns);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (i % columns == 0)
                lines.append(Line{});
            Line &line = lines.last();
            line.offsets.append(int(i % columns) * (cell + horizontalSpacing_));
            line.entries.append(shown[i]);
            line.widths.append(cell);
        }
    } else {
        int used = 0;
        for (const Entry *entry : shown) {
            // An entry wider than the line is clamped to the line's width and ends up alone on its
            // line.
            const int preferred = std::min(preferredWidth(*entry, width), width);
            // The first entry always opens a line; a later one starts a new line when the spacing
            // plus its width would pass the line's width.
            if (lines.isEmpty() || used + horizontalSpacing_ + preferred > width) {
                lines.append(Line{});
                used = preferred;
            } else {
                used += horizontalSpacing_ + preferred;
            }
            lines.last().entries.append(entry);
            lines.last().widths.append(preferred);
        }
        for (Line &line : lines) {
            int taken = 0;
            int stretch = 0;
            for (qsizetype i = 0; i < line.entries.size(); ++i) {
                taken += line.widths[i] + (i ? horizontalSpacing_ : 0);
                stretch += line.entries[i]->stretch;
            }
            int room = std::max(0, width - taken);
            // The room goes to the stretched entries, else before the first
            // trailing one (when it shares the line), else after the last.
            qsizetype gapBefore = -1;
            if (stretch > 0) {
                for (qsizetype i = 0; i < line.entries.size(); ++i) {
                    // Shares are rounded down, so a few pixels may stay unused: a room of 10 split
                    // 1:2 gives 3 and 6.
                    const int share = room * line.entries[i]->stretch / stretch;
                    line.widths[i] += share;
                }
            } else if (line.entries.size() > 1) {
                // The search starts at the second entry, so a trailing entry that opens a line
                // gets no gap and the room falls after the line's last entry.
                for (qsizetype i = 1; i < line.entries.size(); ++i) {
                    if (line.entries[i]->trailing) {
                        gapBefore = i;
                        break;
                    }
                }
            }
            int x = 0;
            for (qsizetype i = 0; i < line.entries.size(); ++i) {
                if (i == gapBefore)
                    x += room;
                line.offsets.append(x);
                x += line.widths[i] + horizontalSpacing_;
            }
        }
    }

    int y = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const Line &line = lines[l];
        QList<int> heights;
        int lineHeight = 0;
        for (qsizetype i = 0; i < line.entries.size(); ++i) {
            heights.append(heightAt(*line.entries[i], line.widths[i]));
            lineHeight = std::max(lineHeight, heights.last());
        }
        if (!dryRun) {
            for (qsizetype i = 0; i < line.entries.size(); ++i) {
                // Uniform cells fill their row; otherwise each entry keeps
                // its own height, centred on the line.
                const int height = uniformColumns_ > 0 ? lineHeight : heights[i];
                const QRect cell(area.x() + line.offsets[i], area.y() + y + (lineHeight - height) / 2, line.widths[i],
                                 height);
                // visualRect mirrors the cell within the area when the direction is right to left.
                line.entries[i]->item->setGeometry(QStyle::visualRect(direction, area, cell));
            }
        }
        // Vertical spacing goes only between lines, never after the last one.
        y += lineHeight + (l + 1 < lines.size() ? verticalSpacing_ : 0);
    }
    // The height returned includes the top and bottom margins, and heightForWidth passes it on
    // unchanged.
    return y + margins.top() + margins.bottom();
}

}  // namespace orvik::ui
