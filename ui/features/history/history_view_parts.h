#pragma once
// Pieces the History view is built from that know nothing of History: a
// word-wrapped label that remembers its heights, a small popup panel under
// a button, and a batch that shows or hides many rows of a list at once.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QPushButton;

namespace orvik::ui {

// A word-wrapped label that remembers its height at the widths it was last
// asked about, for as long as its text stays. A list asks every row again
// on each layout pass, and laying out the text is what costs with hundreds
// of rows.
class WrappedLabel final : public QLabel {
public:
    explicit WrappedLabel(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    static constexpr qsizetype kRemembered = 4;
    mutable QString measured_;
    mutable QList<std::pair<int, int>> heights_;
};

// A small panel that opens under its button, its trailing edge under the
// button's, and closes with a press outside it or with Escape, which gives
// the keyboard back to the button. It deletes itself once closed.
class PopupPanel : public QFrame {
public:
    explicit PopupPanel(QPushButton *anchor);

    // However it closed; called once.
    std::function<void()> onHidden;
    // Before it closes by Escape.
    std::function<void()> onEscape;

    void open();
    // Takes the size of what it shows now and its place under the button
    // (above it where there is no room below).
    void fit();
    // Closes and gives the keyboard back to the button.
    void closeToButton();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPushButton *anchor_;
};

// Showing a widget lays out every visible ancestor there and then, so rows
// shown one by one would lay the whole list out once per row. While a batch
// lives the list is off screen; it comes back once, and the keyboard goes
// back where it was.
class ListBatch {
public:
    explicit ListBatch(QWidget *list);
    ~ListBatch();
    ListBatch(const ListBatch &) = delete;
    ListBatch &operator=(const ListBatch &) = delete;

private:
    QWidget *list_;
    QPointer<QWidget> focus_;
};

}  // namespace orvik::ui
