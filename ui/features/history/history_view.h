#pragma once
// The History view: the dictations the service kept for the signed-in
// user, newest first in date groups, with a search field, language chips
// and an actions menu (refresh, clear all in two steps) above them. Each row
// offers "Use again" and a menu with Copy and a two-step Delete.
//
// The rows are built once per change of the loaded list and kept by id; a
// search or a language filter only hides the rows that do not match, so
// typing stays quick with hundreds loaded.
//
// Keyboard: Enter in the search field uses the first match and Down moves
// to the first row; Down and Up move between rows, past the date headings;
// Escape in a menu closes it and gives the keyboard back to its button.

#include "ui/features/history/history_view_logic.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvik::ui {

class HistoryActionsMenu;
class HistoryRow;
class HistoryRowMenu;

class HistoryView final : public QWidget {
    Q_OBJECT
public:
    // `now` stands in for the clock in tests.
    explicit HistoryView(SettingsHost &host, std::function<QDateTime()> now = {}, QWidget *parent = nullptr);
    ~HistoryView() override;

    HistoryViewState state() const { return state_; }
    // The keyboard to the search field, its text selected (Ctrl+K).
    void focusSearch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class HistoryActionsMenu;
    friend class HistoryRow;
    friend class HistoryRowMenu;

    QWidget *buildTop();
    QWidget *buildOffPanel();
    QWidget *buildLoadingPanel();
    QWidget *buildList();
    void retranslate();
    void render();
    // Removes, reorders and regroups the rows built so far to follow the
    // loaded list; with `refreshTimes`, every row's time is read again.
    void syncRows(bool refreshTimes);
    HistoryRow *makeRow(const HistoryItem &item, HistoryDay day);
    // Puts the built rows in their sections in the loaded order.
    void placeRows();
    // Shows the rows of the first matches of the search and the filter,
    // building those not built yet, and the view's state.
    void applyFilter();
    // Rows for the next matches (the list was scrolled to its end).
    void showMoreRows();
    void updateChips();
    void updateEnabled();
    void openActionsMenu();
    void openRowMenu(HistoryRow *row);
    void useItem(HistoryItem item);
    void showNotice(const QString &text);
    QList<HistoryRow *> visibleRows() const;
    void focusRow(HistoryRow *row);
    bool moveBetweenRows(QWidget *from, bool down);
    // Closes both menus without a word (the language changed, the view hid).
    void closeMenus();
    bool actionsBlocked() const;
    QString currentFilter() const;

    SettingsHost &host_;
    std::function<QDateTime()> now_;

    QWidget *top_;
    QLineEdit *search_;
    QPushButton *actionsButton_;
    QWidget *chipGroup_;
    QButtonGroup *chips_;
    QList<QPushButton *> chipButtons_;

    QWidget *offPanel_;
    QLabel *offTitle_;
    QLabel *offBody_;
    QPushButton *openPrivacy_;
    QWidget *loadingPanel_;
    QScrollArea *listArea_;
    QWidget *list_;
    std::array<QWidget *, 4> sections_{};
    std::array<QLabel *, 4> sectionTitles_{};
    std::array<QVBoxLayout *, 4> sectionRows_{};
    QPushButton *loadOlder_;
    QWidget *messagePanel_;
    QLabel *message_;
    QPushButton *messageLoadOlder_;
    QLabel *status_;
    QLabel *notice_;

    QPointer<HistoryActionsMenu> actionsMenu_;
    QPointer<HistoryRowMenu> rowMenu_;

    QHash<QString, HistoryRow *> rows_;  // by item id; only those built so far
    // Each loaded text as the search compares it, by id and text.
    QHash<QString, QString> foldedTexts_;
    qsizetype rowLimit_ = 0;         // matches that get a row
    bool moreMatches_ = false;       // matches without a row yet
    bool fillPending_ = false;       // more rows of this step are on their way
    QList<HistoryItem> builtItems_;  // what the rows were last built from
    QDate builtDay_;
    QTimer clock_;  // keeps "5m ago" current while the view is on screen

    HistoryViewState state_ = HistoryViewState::Empty;
    bool lastStoreHistory_ = false;
    bool lastBlocked_ = false;
    bool wasClearing_ = false;
};

}  // namespace orvik::ui
