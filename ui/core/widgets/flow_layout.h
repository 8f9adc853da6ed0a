#pragma once
// A row of widgets that wraps onto further lines when the width runs out,
// for the card's rows of text and buttons: "Press <hotkey> in any app" with
// "Start dictating", the mode choice with the usage label, the language
// choices and the like.
//
// Each widget gets its preferred width and lines break where the next one
// no longer fits. A word-wrapped label asks for its text's width on one line
// where the line is wide enough for that, so a short hint moves the button
// beside it onto the next line rather than wrap; a longer text asks for the
// width its size hint proposes and wraps beside the others. The
// room left on a line goes to its stretched widgets; without any, widgets
// added with Qt::AlignTrailing keep to the line's trailing end. With uniform
// cells every widget gets the width of the widest and as many columns fit
// as the width allows, up to a limit: a grid that loses columns as it
// narrows. The layout runs in its parent widget's layout direction and
// reports its height for a width, so the card grows instead of clipping.

#include <QLayout>
#include <QList>

namespace orvik::ui {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 12, int verticalSpacing = 6);
    ~FlowLayout() override;

    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = {});
    // Every widget as wide as the widest, in at most maxColumns columns
    // that share the line's width.
    void setUniformCells(int maxColumns);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct Entry {
        QLayoutItem *item;
        int stretch;
        bool trailing;
    };
    // Lays the items out in rect (applying it unless dryRun); returns the
    // height used.
    int arrange(const QRect &rect, bool dryRun) const;
    // The width asked for on a line of the given width (-1: unknown).
    int preferredWidth(const Entry &entry, int available = -1) const;
    int narrowestWidth(const Entry &entry) const;
    int heightAt(const Entry &entry, int width) const;

    QList<Entry> entries_;
    int horizontalSpacing_;
    int verticalSpacing_;
    int uniformColumns_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace orvik::ui
