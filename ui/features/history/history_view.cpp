/*
 * Builds and drives the History screen: a search field and language chips over a scrolling list of
 * dictation rows grouped into day sections, an off panel, loading placeholders, a message panel
 * and a status line. Every change signal from the host's HistoryList or settings calls render.
 * render syncs the rows with the loaded items, updates the chips and the filter, and makes any
 * open menu follow. syncRows keeps, deletes or re-dates rows already built, while applyFilter
 * decides which matches are shown and builds missing rows lazily, a few per event-loop turn. The
 * actions menu and the per-row menu are popups that call back into the list.
 */
#include "ui/features/history/history_view.h"

#include "ui/features/history/history_view_parts.h"

#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/i18n/locale.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <optional>

namespace orvik::ui {
namespace {

// How long Copy says how it went before it reads "Copy" again.
constexpr int kCopiedMs = 1500;
// A failed copy stays on the button longer than a success: 2000 ms against 1500.
constexpr int kCopyFailedMs = 2000;
// A dictation is shown up to this many characters; Use again and Copy take
// all of it.
constexpr qsizetype kShownTextLimit = 280;
// Every 30 seconds while the view is shown, the clock re-runs syncRows with refreshTimes, so
// relative times and day sections keep up with the hour.
constexpr int kClockMs = 30'000;
// The number of fixed-height placeholder frames the loading panel shows.
constexpr int kPlaceholderRows = 3;

// Looks a key up in the host's translator; the keys in this file are Latin-1 literals.
QString t(const SettingsHost &host, const char *key)
{
    return host.texts().t(QString::fromLatin1(key));
}

// Trims the text, cuts it to kShownTextLimit QChars, trims the cut end again and adds an ellipsis.
// A 300-character text shows its first 280, less any trailing space, plus "…"; a text of 280 or
// fewer after trimming is shown whole.
QString shownText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= kShownTextLimit)
        return trimmed;
    return trimmed.left(kShownTextLimit).trimmed() + QStringLiteral("…");
}

// The object name is what the view's style sheet selects the label by.
WrappedLabel *wrappedLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new WrappedLabel(parent);
    label->setObjectName(objectName);
    return label;
}

// A label's text, named for screen readers too; hidden when empty.
void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

void setTextAndName(QPushButton *button, const QString &text)
{
    // A button reads "&" as the mark of its shortcut letter: "Open Privacy &
    // history" is shown as written only with the "&" doubled.
    button->setText(QString(text).replace(u'&', QStringLiteral("&&")));
    // The accessible name keeps the single "&", so a screen reader gets the text as written.
    button->setAccessibleName(text);
}

// The enumerator's value is the index into the per-section arrays, so the enum's order is the
// order of the sections on screen.
std::size_t sectionOf(HistoryDay day)
{
    return static_cast<std::size_t>(day);
}

// More rows than this shown or hidden at once go through a ListBatch.
constexpr qsizetype kBatchRows = 8;
// Rows are built for this many matches at first, and this many more each
// time the list is scrolled (or stepped through) to its end: opening
// History with hundreds loaded builds only what can be seen.
constexpr qsizetype kRowStep = 20;
// At most this many rows are built before the matches are shown, about a
// screenful; the rest of the step follows in the next turn of the event loop,
// so a keystroke shows its first matches within a frame.
constexpr qsizetype kRowsAtOnce = 8;

}  // namespace

// ---- menus -------------------------------------------------------------------

// Refresh and the clear button; while confirming, what clearing deletes with
// "Confirm clear all" and Cancel.
class HistoryActionsMenu final : public PopupPanel {
public:
    // Builds every control once; which of them are visible or enabled is left to follow, called at
    // the end here and again from render whenever the list or the settings change.
    HistoryActionsMenu(HistoryView &view, QPushButton *anchor) : PopupPanel(anchor), view_(view)
    {
        setObjectName(QStringLiteral("historyMenu"));
        const SettingsHost &host = view.host_;
        setAccessibleName(t(host, "history.aria.actions"));
        setMaximumWidth(320);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(8);
        refresh_ = new QPushButton(this);
        setTextAndName(refresh_, t(host, "history.action.refresh"));
        clear_ = new QPushButton(this);
        signInHint_ = wrappedLabel(QStringLiteral("subdued"), this);
        setLine(signInHint_, t(host, "history.clear.sign_in"));
        // The confirmation block: the explanation with Confirm and Cancel, shown by follow in
        // place of the clear button while the list is confirming.
        confirm_ = new QWidget(this);
        confirm_->setAccessibleName(t(host, "history.aria.confirm_clear"));
        auto *confirmColumn = new QVBoxLayout(confirm_);
        confirmColumn->setContentsMargins(0, 0, 0, 0);
        explanation_ = wrappedLabel(QStringLiteral("historyExplanation"), confirm_);
        explanation_->setMinimumWidth(240);
        confirmClear_ = new QPushButton(confirm_);
        setStyleProperty(confirmClear_, "danger", true);
        cancel_ = new QPushButton(confirm_);
        setTextAndName(cancel_, t(host, "history.action.cancel"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(confirmClear_);
        buttons->addWidget(cancel_);
        buttons->addStretch();
        confirmColumn->addWidget(explanation_);
        confirmColumn->addLayout(buttons);
        column->addWidget(refresh_);
        column->addWidget(clear_);
        column->addWidget(signInHint_);
        column->addWidget(confirm_);

        HistoryList *list = &view.host_.history();
        connect(refresh_, &QPushButton::clicked, this, [list] { list->refresh(); });
        // The clear button and Confirm both call pressClear: the list itself tells the first
        // press, which only arms the confirmation, from the second, which clears.
        connect(clear_, &QPushButton::clicked, this, [list] { list->pressClear(); });
        connect(confirmClear_, &QPushButton::clicked, this, [list] { list->pressClear(); });
        connect(cancel_, &QPushButton::clicked, this, [this, list] {
            list->cancelClear();
            closeToButton();
        });
        // Escape drops the confirmation through the list.
        onEscape = [list] { list->cancelClear(); };
        follow();
    }

    // Follows the list, the sign-in and the recording.
    void follow()
    {
        const HistoryList &list = view_.host_.history();
        const i18n::Translator &texts = view_.host_.texts();
        // Blocked while a recording runs or while any list operation is busy.
        const bool blocked = view_.actionsBlocked();
        // A confirmation is shown only while signed in.
        const bool confirming = list.signedIn() && list.clearConfirming();
        const bool clearing = list.busy() && list.status() == HistoryStatus::Clearing;
        QWidget *focused = focusWidget();

        // Refresh also needs History switched on in the settings, as HistoryList::refresh does.
        refresh_->setEnabled(!blocked && list.signedIn() && view_.host_.settings().storeHistory);
        setTextAndName(clear_, clearButtonText(false, clearing, texts));
        clear_->setVisible(list.signedIn() && !confirming);
        // Nothing loaded, nothing to clear: this matches the guard in pressClear.
        clear_->setEnabled(!blocked && !list.items().isEmpty());
        signInHint_->setVisible(!list.signedIn());
        confirm_->setVisible(confirming);
        explanation_->setText(clearExplanation(list.items().size(), list.hasOlder(), texts));
        setTextAndName(confirmClear_, clearButtonText(true, clearing, texts));
        confirmClear_->setEnabled(!blocked);
        // Cancel is disabled only by a busy list, not by a recording, so a confirmation can still
        // be dropped while dictating.
        cancel_->setEnabled(!list.busy());
        fit();

        // The first press turns the button into the question: the keyboard
        // waits on Cancel, so that a second Enter cannot clear by accident.
        if (confirming && !confirming_ && isVisible())
            cancel_->setFocus(Qt::OtherFocusReason);
        else if (focused && (!focused->isVisibleTo(this) || !focused->isEnabled()))
            focusFirst();
        // Remembers the last state, so Cancel takes the keyboard only on the change into
        // confirming and not on every follow.
        confirming_ = confirming;
    }

    // The first control that takes the keyboard.
    void focusFirst()
    {
        // Tried in layout order; when none is visible and enabled, the panel itself takes focus so
        // the keyboard stays in the menu.
        for (QPushButton *button : {refresh_, clear_, confirmClear_, cancel_}) {
            if (button->isVisibleTo(this) && button->isEnabled()) {
                button->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }

private:
    HistoryView &view_;
    QPushButton *refresh_;
    QPushButton *clear_;
    QLabel *signInHint_;
    QWidget *confirm_;
    QLabel *explanation_;
    QPushButton *confirmClear_;
    QPushButton *cancel_;
    bool confirming_ = false;
};

// ---- rows ----------------------------------------------------------------------

// One dictation: its text in its own direction, the meta line, Use again
// and the row's menu.
class HistoryRow final : public QFrame {
public:
    // The row keeps its own copy of the item; syncRows and placeRows compare it with the loaded
    // item to decide whether the row can stay.
    HistoryRow(const HistoryItem &shown, HistoryView &view, QWidget *parent) : QFrame(parent), item(shown), view_(view)
    {
        setObjectName(QStringLiteral("historyRow"));
        setFocusPolicy(Qt::StrongFocus);
        text_ = wrappedLabel(QStringLiteral("historyText"), this);
        text_->setText(shownText(item.text));
        meta_ = wrappedLabel(QStringLiteral("historyMeta"), this);
        use_ = new QPushButton(this);
        use_->setObjectName(QStringLiteral("historyUse"));
        // The row's ⋯ button opens the HistoryRowMenu anchored to it.
        more_ = new QPushButton(QStringLiteral("⋯"), this);
        more_->setObjectName(QStringLiteral("historyMore"));

        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 8, 8);
        column->setSpacing(4);
        column->addWidget(text_);
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(meta_, 1);
        line->addWidget(use_);
        line->addWidget(more_);
        column->addLayout(line);
        // The buttons would take Up and Down to step through the focus chain.
        use_->installEventFilter(this);
        more_->installEventFilter(this);
    }

    QPushButton *useButton() const { return use_; }
    QPushButton *moreButton() const { return more_; }

    void retranslate(const i18n::Translator &texts)
    {
        // The text label's direction is worked out from the dictation's own text together with the
        // interface's direction, so a dictation can read in a direction other than the
        // interface's.
        text_->setLayoutDirection(i18n::textDirection(item.text, texts.layoutDirection()));
        setTextAndName(use_, texts.t(QStringLiteral("history.action.use_again")));
        more_->setAccessibleName(texts.t(QStringLiteral("history.aria.more_actions")));
        more_->setToolTip(more_->accessibleName());
        setAccessibleName(shownText(item.text));
        metaStale_ = true;  // its words are the old language's
    }

    // Skips the work when the meta is unchanged and its words are current; after retranslate,
    // metaStale_ forces one rebuild even for equal meta.
    void setMeta(const HistoryRowMeta &next, const i18n::Translator &texts)
    {
        if (next == meta && !metaStale_)
            return;
        meta = next;
        metaStale_ = false;
        const QString line = historyMetaLine(meta, texts);
        meta_->setText(line);
        meta_->setToolTip(meta.timeHint);
        // Screen readers get the meta line, followed by the time hint when there is one.
        setAccessibleDescription(meta.timeHint.isEmpty() ? line : line + QStringLiteral(" · ") + meta.timeHint);
    }

    // Public so the view reads and compares the item, the day section and the meta directly.
    HistoryItem item;
    // Set by makeRow and by every syncRows; Today only until then.
    HistoryDay day = HistoryDay::Today;
    HistoryRowMeta meta;

protected:
    // Down and Up, on the row or one of its buttons, move to the next or
    // previous row.
    bool arrow(const QKeyEvent *event)
    {
        // KeypadModifier counts as plain, so the arrows of the numeric keypad also step between
        // rows.
        const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
        // False when moveBetweenRows does not find the row among the shown ones, leaving the key
        // to its default handling.
        return plain && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
               view_.moveBetweenRows(this, event->key() == Qt::Key_Down);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (arrow(event))
            event->accept();
        else
            QFrame::keyPressEvent(event);
    }

    // Installed on Use again and ⋯; a consumed arrow key never reaches the button.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && arrow(static_cast<QKeyEvent *>(event)))
            return true;
        return QFrame::eventFilter(watched, event);
    }

private:
    HistoryView &view_;
    WrappedLabel *text_;
    WrappedLabel *meta_;
    QPushButton *use_;
    QPushButton *more_;
    bool metaStale_ = true;
};

// Copy and Delete; Delete asks first.
class HistoryRowMenu final : public PopupPanel {
public:
    // The id and text are copied at opening, so the menu acts on that dictation even when the row
    // is rebuilt or deleted while it is open.
    HistoryRowMenu(HistoryView &view, HistoryRow &row)
        : PopupPanel(row.moreButton()), view_(view), id_(row.item.id), text_(row.item.text)
    {
        setObjectName(QStringLiteral("historyMenu"));
        const SettingsHost &host = view.host_;
        setAccessibleName(t(host, "history.aria.more_actions"));
        setMaximumWidth(320);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(6);

        actions_ = new QWidget(this);
        auto *actionColumn = new QVBoxLayout(actions_);
        actionColumn->setContentsMargins(0, 0, 0, 0);
        copy_ = new QPushButton(actions_);
        copy_->setObjectName(QStringLiteral("historyCopy"));
        delete_ = new QPushButton(actions_);
        setTextAndName(delete_, t(host, "history.action.delete"));
        actionColumn->addWidget(copy_);
        actionColumn->addWidget(delete_);

        confirm_ = new QWidget(this);
        auto *confirmColumn = new QVBoxLayout(confirm_);
        confirmColumn->setContentsMargins(0, 0, 0, 0);
        auto *question = wrappedLabel(QStringLiteral("historyQuestion"), confirm_);
        setLine(question, t(host, "history.delete.confirm_question"));
        confirmDelete_ = new QPushButton(t(host, "history.action.delete"), confirm_);
        confirmDelete_->setAccessibleName(t(host, "history.aria.confirm_delete"));
        setStyleProperty(confirmDelete_, "danger", true);
        cancel_ = new QPushButton(confirm_);
        setTextAndName(cancel_, t(host, "history.action.cancel"));
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(confirmDelete_);
        buttons->addWidget(cancel_);
        buttons->addStretch();
        confirmColumn->addWidget(question);
        confirmColumn->addLayout(buttons);
        confirm_->hide();

        column->addWidget(actions_);
        column->addWidget(confirm_);

        // Single-shot: a second Copy restarts it, and the label returns to "Copy" only after the
        // last one.
        copyReset_.setSingleShot(true);
        connect(&copyReset_, &QTimer::timeout, this, [this] { showCopy(QStringLiteral("history.action.copy")); });
        connect(copy_, &QPushButton::clicked, this, &HistoryRowMenu::copy);
        connect(delete_, &QPushButton::clicked, this, [this] { askDelete(true); });
        connect(cancel_, &QPushButton::clicked, this, [this] { askDelete(false); });
        // Checked again at click time, since a recording or list operation may have started since
        // follow last ran. The id and the list are taken into locals, so deleteItem uses nothing
        // of the menu after it is closed.
        connect(confirmDelete_, &QPushButton::clicked, this, [this] {
            if (view_.actionsBlocked())
                return;
            const QString id = id_;
            HistoryList &list = view_.host_.history();
            closeToButton();
            list.deleteItem(id);
        });
        showCopy(QStringLiteral("history.action.copy"));
        follow();
    }

    // Copy is always visible and enabled, so it can take the keyboard without checks.
    void focusFirst() { copy_->setFocus(Qt::OtherFocusReason); }

    // Follows the list and the recording.
    void follow()
    {
        // Only the two Delete buttons depend on blocked; Copy works during a recording or a list
        // operation.
        const bool blocked = view_.actionsBlocked();
        delete_->setEnabled(!blocked);
        confirmDelete_->setEnabled(!blocked);
    }

private:
    void showCopy(const QString &key)
    {
        setTextAndName(copy_, view_.host_.texts().t(key));
        fit();
    }

    // The host reports whether the copy succeeded; the button says so for 1.5 s or 2 s, then
    // copyReset_ puts "Copy" back.
    void copy()
    {
        const bool copied = view_.host_.copyText(text_);
        showCopy(copied ? QStringLiteral("history.copy.copied") : QStringLiteral("history.copy.failed"));
        copyReset_.start(copied ? kCopiedMs : kCopyFailedMs);
    }

    // Swaps the action list for the question, or back, and refits the popup to the new size.
    void askDelete(bool ask)
    {
        actions_->setVisible(!ask);
        confirm_->setVisible(ask);
        fit();
        // Asking puts the keyboard on Cancel; a second Enter deletes nothing.
        (ask ? cancel_ : delete_)->setFocus(Qt::OtherFocusReason);
    }

    HistoryView &view_;
    QString id_;
    QString text_;
    QWidget *actions_;
    QPushButton *copy_;
    QPushButton *delete_;
    QWidget *confirm_;
    QPushButton *confirmDelete_;
    QPushButton *cancel_;
    QTimer copyReset_;
};

// ---- the view ------------------------------------------------------------------

HistoryView::HistoryView(SettingsHost &host, std::function<QDateTime()> now, QWidget *parent)
    : QWidget(parent), host_(host), now_(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("historyView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // From top to bottom: the search and chips, the off panel, the loading placeholders, the list
    // (the only part that stretches), the message panel, then the status and notice lines.
    column->addWidget(buildTop());
    column->addWidget(buildOffPanel());
    column->addWidget(buildLoadingPanel());
    column->addWidget(buildList(), 1);
    // Holds the empty, signed-out or no-match message; with no match and older pages left, a
    // second Load older is shown below it.
    messagePanel_ = new QWidget(this);
    auto *messageColumn = new QVBoxLayout(messagePanel_);
    messageColumn->setContentsMargins(0, 4, 0, 0);
    message_ = wrappedLabel(QStringLiteral("historyMessage"), messagePanel_);
    messageLoadOlder_ = new QPushButton(messagePanel_);
    messageColumn->addWidget(message_);
    messageColumn->addWidget(messageLoadOlder_, 0, Qt::AlignLeading);
    column->addWidget(messagePanel_);
    column->addStretch();
    status_ = wrappedLabel(QStringLiteral("historyStatus"), this);
    notice_ = wrappedLabel(QStringLiteral("warning"), this);
    // Shown only when a use is refused, by the recording or by the host.
    notice_->hide();
    column->addWidget(status_);
    column->addWidget(notice_);

    clock_.setInterval(kClockMs);
    // Forced, because the items may be unchanged while the times have moved on.
    connect(&clock_, &QTimer::timeout, this, [this] { syncRows(true); });
    HistoryList *list = &host_.history();
    // Both the list's changes and the host's settings changes lead to a full render.
    connect(list, &HistoryList::changed, this, &HistoryView::render);
    connect(&host_, &SettingsHost::changed, this, &HistoryView::render);
    connect(&host_, &SettingsHost::languageChanged, this, &HistoryView::retranslate);
    // A new search or language shows its matches from the top.
    const auto refilter = [this] {
        // One step again: a new search or chip builds rows for only its first 20 matches.
        rowLimit_ = kRowStep;
        applyFilter();
        listArea_->verticalScrollBar()->setValue(0);
    };
    // Scrolled to the end, the next matches get their rows.
    const auto nearEnd = [this] {
        const QScrollBar *bar = listArea_->verticalScrollBar();
        // Within one page of the end: with maximum 1000 and pageStep 300, any value from 700 on
        // asks for more rows.
        if (moreMatches_ && bar->value() >= bar->maximum() - bar->pageStep())
            showMoreRows();
    };
    connect(listArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, nearEnd);
    connect(search_, &QLineEdit::textChanged, this, refilter);
    // Enter in the search uses the first shown match, the same as its Use again button.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        const QList<HistoryRow *> shown = visibleRows();
        if (!shown.isEmpty())
            useItem(shown.first()->item);
    });
    connect(chips_, &QButtonGroup::buttonClicked, this, refilter);
    connect(actionsButton_, &QPushButton::clicked, this, &HistoryView::openActionsMenu);
    connect(openPrivacy_, &QPushButton::clicked, this,
            [this] { host_.openSettingsRoom(QStringLiteral("privacyHistory")); });
    // Both Load older buttons call the list directly; it refuses by itself while busy, signed out,
    // off or without a cursor.
    connect(loadOlder_, &QPushButton::clicked, list, &HistoryList::loadOlder);
    connect(messageLoadOlder_, &QPushButton::clicked, list, &HistoryList::loadOlder);

    // Starting from the current state, the first render neither triggers a refresh nor walks every
    // row to set its Use again button.
    lastStoreHistory_ = host_.settings().storeHistory;
    lastBlocked_ = actionsBlocked();
    rowLimit_ = kRowStep;
    // Once every part has its name: the sheet selects on them.
    setStyleSheet(viewStyleSheet());
    // retranslate sets every text and also runs syncRows and render, so the view is complete once
    // constructed.
    retranslate();
}

HistoryView::~HistoryView()
{
    // The menus belong to buttons about to go; they must not call back.
    closeMenus();
}

QWidget *HistoryView::buildTop()
{
    top_ = new QWidget(this);
    auto *column = new QVBoxLayout(top_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    search_ = new QLineEdit(top_);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setClearButtonEnabled(true);
    // The view filters the search field's keys so that Down moves to the first row.
    search_->installEventFilter(this);
    actionsButton_ = new QPushButton(QStringLiteral("⋯"), top_);
    actionsButton_->setObjectName(QStringLiteral("historyActions"));
    line->addWidget(search_, 1);
    line->addWidget(actionsButton_);
    column->addLayout(line);

    chipGroup_ = new QWidget(top_);
    chipGroup_->setObjectName(QStringLiteral("historyFilter"));
    auto *flow = new FlowLayout(chipGroup_, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    chips_ = new QButtonGroup(chipGroup_);
    chips_->setExclusive(true);
    // The first chip carries an empty code: currentFilter returns it, and the view counts an empty
    // code as not filtering; it starts checked.
    QStringList codes{QString()};
    codes << historyFilterLanguages();
    for (const QString &code : codes) {
        auto *chip = new QPushButton(chipGroup_);
        chip->setCheckable(true);
        chip->setChecked(code.isEmpty());
        // Read back by currentFilter from the checked chip.
        chip->setProperty("languageCode", code);
        setStyleProperty(chip, "choice", true);
        chips_->addButton(chip);
        flow->addWidget(chip);
        // Kept in code order; updateChips sets the labels by index, so the chip order must follow
        // languageChips' order.
        chipButtons_.append(chip);
    }
    column->addWidget(chipGroup_);
    return top_;
}

QWidget *HistoryView::buildOffPanel()
{
    offPanel_ = new QWidget(this);
    auto *column = new QVBoxLayout(offPanel_);
    column->setContentsMargins(0, 8, 0, 0);
    offTitle_ = wrappedLabel(QStringLiteral("historyOffTitle"), offPanel_);
    offBody_ = wrappedLabel(QStringLiteral("subdued"), offPanel_);
    openPrivacy_ = new QPushButton(offPanel_);
    column->addWidget(offTitle_);
    column->addWidget(offBody_);
    column->addSpacing(4);
    column->addWidget(openPrivacy_, 0, Qt::AlignLeading);
    return offPanel_;
}

QWidget *HistoryView::buildLoadingPanel()
{
    loadingPanel_ = new QWidget(this);
    loadingPanel_->setObjectName(QStringLiteral("historyLoading"));
    auto *column = new QVBoxLayout(loadingPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Fixed 64 px frames stand in for rows while the first page loads.
    for (int i = 0; i < kPlaceholderRows; ++i) {
        auto *placeholder = new QFrame(loadingPanel_);
        placeholder->setObjectName(QStringLiteral("historyPlaceholder"));
        placeholder->setFixedHeight(64);
        column->addWidget(placeholder);
    }
    return loadingPanel_;
}

QWidget *HistoryView::buildList()
{
    listArea_ = new QScrollArea(this);
    listArea_->setObjectName(QStringLiteral("historyListArea"));
    listArea_->setWidgetResizable(true);
    listArea_->setFrameShape(QFrame::NoFrame);
    listArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listArea_->verticalScrollBar()->setObjectName(QStringLiteral("historyScrollBar"));
    auto *content = new QWidget(listArea_);
    content->setObjectName(QStringLiteral("historyListContent"));
    auto *column = new QVBoxLayout(content);  // its margins: retranslate
    column->setSpacing(6);
    list_ = new QWidget(content);
    list_->setObjectName(QStringLiteral("historyList"));
    auto *sections = new QVBoxLayout(list_);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(12);
    // One widget per day section, each a title over its own row layout; all start hidden, and
    // applyFilter shows those holding a shown row.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sections_[i] = new QWidget(list_);
        auto *sectionColumn = new QVBoxLayout(sections_[i]);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(6);
        sectionTitles_[i] = new QLabel(sections_[i]);
        sectionTitles_[i]->setObjectName(QStringLiteral("historyDay"));
        sectionColumn->addWidget(sectionTitles_[i]);
        sectionRows_[i] = new QVBoxLayout;
        sectionRows_[i]->setSpacing(6);
        sectionColumn->addLayout(sectionRows_[i]);
        sections->addWidget(sections_[i]);
        sections_[i]->hide();
    }
    // Inside the scroll content below the sections, so it is reached by scrolling to the end.
    loadOlder_ = new QPushButton(content);
    column->addWidget(list_);
    column->addWidget(loadOlder_, 0, Qt::AlignHCenter);
    column->addStretch();
    listArea_->setWidget(content);
    return listArea_;
}

void HistoryView::retranslate()
{
    const i18n::Translator &texts = host_.texts();
    // Open menus carry the old language's texts; they are closed rather than rebuilt.
    closeMenus();
    setLayoutDirection(texts.layoutDirection());
    // Room between the rows and the scroll bar, which sits at the trailing edge.
    if (texts.layoutDirection() == Qt::RightToLeft)
        listArea_->widget()->layout()->setContentsMargins(4, 0, 0, 0);
    else
        listArea_->widget()->layout()->setContentsMargins(0, 0, 4, 0);
    // Every fixed text is set here, in construction and on each language change.
    search_->setPlaceholderText(t(host_, "history.search.placeholder"));
    search_->setAccessibleName(t(host_, "history.search.aria"));
    actionsButton_->setAccessibleName(t(host_, "history.aria.actions"));
    actionsButton_->setToolTip(actionsButton_->accessibleName());
    chipGroup_->setAccessibleName(t(host_, "history.filter.aria"));
    setLine(offTitle_, t(host_, "history.empty.off_title"));
    setLine(offBody_, t(host_, "history.empty.off_body"));
    setTextAndName(openPrivacy_, t(host_, "history.action.open_privacy_history"));
    loadingPanel_->setAccessibleName(t(host_, "history.loading.aria"));
    list_->setAccessibleName(t(host_, "history.aria.saved_dictations"));
    for (std::size_t i = 0; i < sectionTitles_.size(); ++i)
        setLine(sectionTitles_[i], historyDayTitle(static_cast<HistoryDay>(i), texts));
    setTextAndName(loadOlder_, t(host_, "history.action.load_older"));
    setTextAndName(messageLoadOlder_, t(host_, "history.action.load_older"));
    if (!notice_->isHidden())
        setLine(notice_, t(host_, "history.recording.finish_before_use"));
    for (HistoryRow *row : std::as_const(rows_))
        row->retranslate(texts);
    foldedTexts_.clear();  // the new language folds letter case its own way
    // Forced, so every kept row rebuilds its meta in the new language and the fold cache is
    // refilled with the new locale.
    syncRows(true);
    render();
}

bool HistoryView::actionsBlocked() const
{
    // A recording or any list operation blocks Use again, deleting, clearing and loading.
    return host_.recordingActive() || host_.history().busy();
}

QString HistoryView::currentFilter() const
{
    const QAbstractButton *chip = chips_->checkedButton();
    // With no chip checked the filter is empty.
    return chip ? chip->property("languageCode").toString() : QString();
}

void HistoryView::render()
{
    const HistoryList &list = host_.history();
    // Only a switch seen while visible refreshes; lastStoreHistory_ follows the setting either
    // way.
    const bool store = host_.settings().storeHistory;
    // Turning History on loads it; turning it off shows the off state and
    // keeps what was loaded.
    if (std::exchange(lastStoreHistory_, store) != store && isVisible())
        host_.history().refresh();
    // The recording notice goes once the recording has stopped.
    if (!host_.recordingActive() && !notice_->isHidden())
        notice_->hide();

    const bool clearing = list.busy() && list.status() == HistoryStatus::Clearing;
    // wasClearing_ holds the last render's clearing flag, so the menu closes once, on the render
    // where a clear ends as Cleared; a failed clear leaves it open.
    if (std::exchange(wasClearing_, clearing) && !clearing && list.status() == HistoryStatus::Cleared && actionsMenu_) {
        // Nothing is left to act on: the menu goes and the keyboard returns to its button.
        actionsMenu_->closeToButton();
    }

    // The status line is hidden by setLine whenever its text is empty.
    setLine(status_, historyStatusText(list.status(), list.clearedCount(), host_.texts()));
    // Rows and the fold cache are synced first, because the chips and applyFilter read the items,
    // rows_ and foldedTexts_ that syncRows brings up to date.
    syncRows(false);
    updateChips();
    applyFilter();
    updateEnabled();
    if (actionsMenu_)
        actionsMenu_->follow();
    if (rowMenu_)
        rowMenu_->follow();
}

void HistoryView::updateChips()
{
    const HistoryList &list = host_.history();
    // Chips are shown only with History on and something loaded.
    const bool shown = host_.settings().storeHistory && !list.items().isEmpty();
    chipGroup_->setVisible(shown);
    // Hiding the chips also checks the all chip, so no hidden filter keeps narrowing the list.
    if (!shown && !currentFilter().isEmpty())
        chipButtons_.first()->setChecked(true);  // no chips, no filter to leave behind
    const QList<LanguageChip> chips = languageChips(list.items(), host_.texts());
    for (qsizetype i = 0; i < chips.size() && i < chipButtons_.size(); ++i) {
        // Only changed labels are set, so an unchanged chip keeps its text and accessible name.
        if (chipButtons_[i]->text() != chips[i].label)
            setTextAndName(chipButtons_[i], chips[i].label);
    }
}

void HistoryView::updateEnabled()
{
    const bool blocked = actionsBlocked();
    // Set on every render; the Use again buttons are walked only when blocked changes, and a new
    // row gets the current state in makeRow.
    loadOlder_->setEnabled(!blocked);
    messageLoadOlder_->setEnabled(!blocked);
    if (std::exchange(lastBlocked_, blocked) == blocked)
        return;
    for (HistoryRow *row : std::as_const(rows_))
        row->useButton()->setEnabled(!blocked);
}

HistoryRow *HistoryView::makeRow(const HistoryItem &item, HistoryDay day)
{
    // Parented to its day's section but not yet in its layout; placeRows puts it in place.
    auto *row = new HistoryRow(item, *this, sections_[sectionOf(day)]);
    row->retranslate(host_.texts());
    row->day = day;
    row->setMeta(historyRowMeta(item, now_(), host_.texts()), host_.texts());
    row->useButton()->setEnabled(!actionsBlocked());
    // The lambdas read row->item when clicked, so Use again acts on the row's stored copy.
    connect(row->useButton(), &QPushButton::clicked, this, [this, row] { useItem(row->item); });
    connect(row->moreButton(), &QPushButton::clicked, this, [this, row] { openRowMenu(row); });
    // Keyed by dictation id; a duplicate id in the items has one row.
    rows_.insert(item.id, row);
    return row;
}

void HistoryView::placeRows()
{
    // Each section's rows in the loaded order; a row moves only when out of place.
    std::array<QList<HistoryRow *>, 4> placed;
    for (const HistoryItem &item : host_.history().items()) {
        HistoryRow *row = rows_.value(item.id);
        // A duplicate id would list its row twice; only its first place counts.
        if (row && row->item == item && !placed[sectionOf(row->day)].contains(row))
            placed[sectionOf(row->day)].append(row);
    }
    // A row is moved only when its layout index differs. With rows A and C in place and a new row
    // N before them, N is inserted at 0, after which A and C already sit at 1 and 2 and stay.
    for (std::size_t s = 0; s < placed.size(); ++s) {
        QVBoxLayout *layout = sectionRows_[s];
        for (qsizetype i = 0; i < placed[s].size(); ++i) {
            HistoryRow *row = placed[s][i];
            if (layout->indexOf(row) == i)
                continue;
            // A row whose day changed moves to its new section's widget before entering that
            // layout.
            if (row->parentWidget() != sections_[s])
                row->setParent(sections_[s]);
            layout->removeWidget(row);
            layout->insertWidget(int(i), row);
        }
    }
}

// Nothing to do when the items are the same, the local day is the same and no time refresh is
// asked; the day check lets the first sync after midnight move rows between day sections.
void HistoryView::syncRows(bool refreshTimes)
{
    const QList<HistoryItem> &items = host_.history().items();
    const QDateTime now = now_();
    const QDate today = now.toLocalTime().date();
    const bool newDay = today != builtDay_;
    if (items == builtItems_ && !newDay && !refreshTimes)
        return;
    const i18n::Translator &texts = host_.texts();

    // Where the keyboard is among the rows, to keep it in that place.
    qsizetype focusedAt = -1;
    QString focusedId;
    // (The window's, so that a list that changes while another window is
    // active still gives it back in the right place.)
    const QWidget *focus = window()->focusWidget();
    // Rows are visible ones only, so focusedAt is a position on screen.
    const QList<HistoryRow *> before = visibleRows();
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (focus && (before[i] == focus || before[i]->isAncestorOf(focus))) {
            focusedAt = i;
            focusedId = before[i]->item.id;
        }
    }

    // The rows already built follow their dictations; the rest are built
    // when they come into view.
    QHash<QString, HistoryRow *> kept;
    QHash<QString, QString> folded;
    const QLocale locale = interfaceLocale(texts);
    for (const HistoryItem &item : items) {
        if (folded.contains(item.id))
            continue;  // the service sent it twice: one row
        // The fold cache is keyed by id and text together, so a changed text under the same id is
        // folded again; searchFolded runs only on a miss.
        const auto cached = foldedTexts_.constFind(item.id + u'\n' + item.text);
        folded.insert(item.id, cached != foldedTexts_.cend() ? *cached : searchFolded(item.text, locale));
        // Taking each row out of rows_ leaves there exactly the rows of dictations no longer
        // loaded.
        HistoryRow *row = rows_.take(item.id);
        // A row whose dictation changed is deleted; applyFilter builds a new one when it comes
        // into view.
        if (row && !(row->item == item)) {
            delete row;
            row = nullptr;
        }
        if (!row)
            continue;
        // Recomputed on every sync, since now has moved on and a dictation can pass into an older
        // day section.
        row->day = historyDayOf(item.createdAt, now);
        row->setMeta(historyRowMeta(item, now, texts), texts);
        kept.insert(item.id, row);
    }
    qDeleteAll(rows_);  // rows of dictations no longer loaded
    rows_ = std::move(kept);
    // Rebuilt from the current items only, so entries of dictations that left are dropped.
    foldedTexts_.clear();
    for (const HistoryItem &item : items)
        foldedTexts_.insert(item.id + u'\n' + item.text, folded.value(item.id));
    placeRows();
    builtItems_ = items;
    builtDay_ = today;

    if (focusedAt >= 0 && !rows_.contains(focusedId)) {
        // The focused row went (deleted): the keyboard goes to the row now in
        // its place, or to the search field once none is left.
        applyFilter();
        // focusedAt is clamped to the last row: with the third of three rows focused and deleted,
        // two remain and the keyboard goes to the second.
        const QList<HistoryRow *> after = visibleRows();
        if (after.isEmpty())
            search_->setFocus(Qt::OtherFocusReason);
        else
            focusRow(after[std::min(focusedAt, after.size() - 1)]);
    }
}

void HistoryView::showMoreRows()
{
    // One more step of 20 matches; applyFilter builds them, eight per event-loop turn.
    rowLimit_ += kRowStep;
    applyFilter();
}

// Walks the loaded items once, skipping duplicate ids, and counts those matching both the chip and
// the search on the cached folded text. Of the first rowLimit_ matches, existing rows are kept and
// missing ones built, but at most kRowsAtOnce per call; the rest wait for a zero-delay timer that
// runs applyFilter again. Example: rowLimit_ 20 with no rows built gives 8 rows now, 8 in the next
// turn and 4 in the third.
void HistoryView::applyFilter()
{
    const HistoryList &list = host_.history();
    const HistorySearch search(search_->text(), interfaceLocale(host_.texts()));
    const QString language = currentFilter();
    std::array<bool, 4> sectionShown{};
    qsizetype matching = 0;
    // The first rowLimit_ matches have rows, built now where missing.
    QSet<HistoryRow *> wanted;
    qsizetype built = 0;
    bool deferred = false;  // the rest of the rows come in the next turn
    QSet<QString> seen;
    for (const HistoryItem &item : list.items()) {
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        if (!matchesLanguage(item, language) || !search.matchesFolded(foldedTexts_.value(item.id + u'\n' + item.text)))
            continue;
        // Past the limit, or once deferred, matches are only counted, so matching is always the
        // full count.
        if (++matching > rowLimit_ || deferred)
            continue;
        HistoryRow *row = rows_.value(item.id);
        if (!row && built == kRowsAtOnce) {
            deferred = true;
            continue;
        }
        if (!row) {
            row = makeRow(item, historyDayOf(item.createdAt, now_()));
            ++built;
        }
        wanted.insert(row);
        sectionShown[sectionOf(row->day)] = true;
    }
    // True when some matches have no shown row, cut off by rowLimit_ or deferred; scrolling or
    // stepping to the end then asks for more.
    moreMatches_ = matching > wanted.size();
    // Rows built by makeRow are not yet in their section's layout.
    if (built > 0)
        placeRows();
    // fillPending_ keeps at most one deferred fill queued, however often applyFilter runs
    // meanwhile.
    if (deferred && !fillPending_) {
        fillPending_ = true;
        QTimer::singleShot(0, this, [this] {
            fillPending_ = false;
            applyFilter();
        });
    }
    // Changes are collected first, so a batch is opened only when more than kBatchRows rows change
    // at once.
    QList<std::pair<HistoryRow *, bool>> changes;
    for (HistoryRow *row : std::as_const(rows_)) {
        const bool shown = wanted.contains(row);
        // isHidden equal to shown means the row's visibility must change.
        if (row->isHidden() == shown)
            changes.append({row, shown});
    }
    {
        std::optional<ListBatch> batch;
        if (changes.size() > kBatchRows)
            batch.emplace(list_);
        for (const auto &[row, shown] : std::as_const(changes))
            row->setVisible(shown);
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            if (sections_[s]->isHidden() == sectionShown[s])
                sections_[s]->setVisible(sectionShown[s]);
        }
    }

    const bool store = host_.settings().storeHistory;
    // Which panel shows follows from one state computed by historyViewState from these six facts.
    state_ = historyViewState({.storeHistory = store,
                               .busy = list.busy(),
                               .signedIn = list.signedIn(),
                               .filtering = search.active() || !language.isEmpty(),
                               .loaded = list.items().size(),
                               .matching = matching});
    top_->setVisible(state_ != HistoryViewState::Off);
    offPanel_->setVisible(state_ == HistoryViewState::Off);
    loadingPanel_->setVisible(state_ == HistoryViewState::Loading);
    listArea_->setVisible(state_ == HistoryViewState::List);
    // Shown whenever the service has older pages, whatever the filter.
    loadOlder_->setVisible(list.hasOlder());
    switch (state_) {
    case HistoryViewState::NoMatch: setLine(message_, noMatchText(list.hasOlder(), host_.texts())); break;
    case HistoryViewState::SignedOut: setLine(message_, t(host_, "history.empty.sign_in")); break;
    case HistoryViewState::Empty: setLine(message_, emptyHistoryText(host_.settings().hotkey, host_.texts())); break;
    default: message_->clear(); break;
    }
    // The message panel is visible only while its message has text.
    messagePanel_->setVisible(!message_->text().isEmpty());
    messageLoadOlder_->setVisible(state_ == HistoryViewState::NoMatch && list.hasOlder());
}

// Rows in screen order: sections in index order, then each layout's order, skipping hidden
// sections and rows. The static_cast holds because the section row layouts hold only HistoryRow
// widgets.
QList<HistoryRow *> HistoryView::visibleRows() const
{
    QList<HistoryRow *> shown;
    for (std::size_t s = 0; s < sectionRows_.size(); ++s) {
        if (sections_[s]->isHidden())
            continue;
        const QVBoxLayout *layout = sectionRows_[s];
        for (int i = 0; i < layout->count(); ++i) {
            auto *row = static_cast<HistoryRow *>(layout->itemAt(i)->widget());
            if (row && !row->isHidden())
                shown.append(row);
        }
    }
    return shown;
}

void HistoryView::focusRow(HistoryRow *row)
{
    row->setFocus(Qt::OtherFocusReason);
    // Scrolls just enough to show the row with 8 px to spare above and below.
    listArea_->ensureWidgetVisible(row, 0, 8);
}

// Returns true whenever from is inside a shown row, so the key is consumed even when nothing
// moves. Down past the last shown row with more matches grows the limit by one step and focuses
// the next row, if this turn's applyFilter built it.
bool HistoryView::moveBetweenRows(QWidget *from, bool down)
{
    const QList<HistoryRow *> shown = visibleRows();
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == from || shown[i]->isAncestorOf(from))
            at = i;
    }
    if (at < 0)
        return false;
    const qsizetype next = down ? at + 1 : at - 1;
    if (next < 0) {
        search_->setFocus(Qt::OtherFocusReason);  // above the first row: back to the search
    } else if (next < shown.size()) {
        focusRow(shown[next]);
    } else if (moreMatches_) {
        showMoreRows();
        const QList<HistoryRow *> more = visibleRows();
        if (next < more.size())
            focusRow(more[next]);
    }
    return true;  // past the last row the keyboard stays
}

// The filter is installed only on the search field.
bool HistoryView::eventFilter(QObject *watched, QEvent *event)
{
    // Down in the search field goes to the first row.
    if (watched != search_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (!plain || key->key() != Qt::Key_Down)
        return false;
    const QList<HistoryRow *> shown = visibleRows();
    if (shown.isEmpty())
        return false;
    focusRow(shown.first());
    return true;
}

void HistoryView::openActionsMenu()
{
    // A second press of ⋯ closes the open menu instead of opening another.
    if (actionsMenu_) {
        actionsMenu_->closeToButton();
        return;
    }
    closeMenus();
    actionsMenu_ = new HistoryActionsMenu(*this, actionsButton_);
    // Once hidden the pointer is reset, so render and closeMenus no longer reach the menu.
    actionsMenu_->onHidden = [this] {
        actionsMenu_ = nullptr;
        // A confirmation left open is dropped with its menu.
        if (!host_.history().busy())
            host_.history().cancelClear();
    };
    actionsMenu_->open();
    actionsMenu_->focusFirst();
}

void HistoryView::openRowMenu(HistoryRow *row)
{
    // A click on the ⋯ of the row whose menu is open closes it; any other row's ⋯ closes the open
    // menu and opens its own.
    const bool same = rowMenu_ && rowMenu_->parent() == row->moreButton();
    closeMenus();
    if (same)
        return;
    rowMenu_ = new HistoryRowMenu(*this, *row);
    rowMenu_->onHidden = [this] { rowMenu_ = nullptr; };
    rowMenu_->open();
    rowMenu_->focusFirst();
}

void HistoryView::closeMenus()
{
    // onHidden is cleared first, so closing runs none of the handlers that reset pointers or
    // cancel a confirmation; the pointers are reset directly below.
    for (PopupPanel *menu :
         {static_cast<PopupPanel *>(actionsMenu_.data()), static_cast<PopupPanel *>(rowMenu_.data())}) {
        if (menu) {
            menu->onHidden = nullptr;
            menu->close();
        }
    }
    actionsMenu_ = nullptr;
    rowMenu_ = nullptr;
}

void HistoryView::useItem(HistoryItem item)
{
    // Refused silently while the list is busy, with a notice while recording, or with the host's
    // own refusal text, which it returns.
    if (host_.history().busy())
        return;
    if (host_.recordingActive()) {
        showNotice(t(host_, "history.recording.finish_before_use"));
        return;
    }
    if (const std::optional<QString> refused = host_.useHistoryItem(item)) {
        showNotice(*refused);
        return;
    }
    notice_->hide();
    host_.showDictation();
}

void HistoryView::showNotice(const QString &text)
{
    setLine(notice_, text);
}

void HistoryView::focusSearch()
{
    // In the off state the search is hidden and the Privacy button takes the keyboard instead.
    if (search_->isVisibleTo(this)) {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    } else if (openPrivacy_->isVisibleTo(this)) {
        openPrivacy_->setFocus(Qt::ShortcutFocusReason);
    }
}

void HistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taking the setting now means a switch made while hidden triggers no refresh on the next
    // render; the times are refreshed because the clock was stopped.
    lastStoreHistory_ = host_.settings().storeHistory;
    syncRows(true);
    applyFilter();
    clock_.start();
}

void HistoryView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    clock_.stop();
    // Menus do not outlive the view's visibility; the clock stops until the next show.
    closeMenus();
}

}  // namespace orvik::ui
