/*
 * Shows the settings home page and one open room inside a two-page stack. The home page holds a
 * search field, the room list and the search results. The other page is a scroll area that holds
 * the room widget built by makeSettingsRoom. Activating a row does not open anything here; it only
 * emits roomRequested with the row's room id, and showRoom or showHome switch pages. room_ is the
 * shared state: empty means home is shown, and the host's change and language signals check it to
 * decide between re-rendering the home rows and rebuilding the open room.
 */
#include "ui/features/settings_screens/settings_screen.h"

#include "ui/core/account/account_usage.h"
#include "ui/core/postprocess/text_snippets.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/settings_screens/settings_catalogue.h"
#include "ui/features/settings_screens/settings_rooms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Room id stored on room rows and on capability rows of the search results. Result headings leave
// it unset, and activate treats that as "not a room".
constexpr int kRoomRole = Qt::UserRole;
// Summary shown under a room title. Whether it is empty also decides the row height.
constexpr int kSummaryRole = Qt::UserRole + 1;

// A room row: the title, its summary beneath in a quieter colour, and a
// chevron at the trailing edge.
class RoomRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is one text line, or two when a summary exists, plus 18 pixels; paint insets the
    // box by 8 above and 8 below. For example, a font height of 16 gives a summary row of 16*2+18
    // = 50 pixels.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics metrics(option.font);
        const bool summary = !index.data(kSummaryRole).toString().isEmpty();
        return {option.rect.width(), metrics.height() * (summary ? 2 : 1) + 18};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Draws the standard background, selection and focus with the text cleared, so the title,
        // summary and chevron drawn below do not appear twice.
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect box = option.rect.adjusted(12, 8, -12, -8);
        const QPalette::ColorRole role =
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        const QFontMetrics metrics(option.font);
        const QString chevron = rtl ? QStringLiteral("‹") : QStringLiteral("›");
        const int chevronWidth = metrics.horizontalAdvance(chevron) + 8;
        // The chevron's width plus 8 pixels is cut from the trailing side of the text box, so long
        // titles and summaries elide before reaching the chevron.
        const QRect textBox = rtl ? box.adjusted(chevronWidth, 0, 0, 0) : box.adjusted(0, 0, -chevronWidth, 0);
        // The painter follows the row's direction and mirrors these.
        const Qt::Alignment leading = Qt::AlignVCenter | Qt::AlignLeft;

        // The painter state is saved and restored so the pen and layout direction set here do not
        // carry over to the next row.
        painter->save();
        painter->setLayoutDirection(option.direction);
        painter->setPen(option.palette.color(role));
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString summary = index.data(kSummaryRole).toString();
        // With no summary, the title is centred vertically in the whole box. With a summary, the
        // title takes the top line and the summary takes the line below.
        if (summary.isEmpty()) {
            painter->drawText(textBox, leading, metrics.elidedText(title, Qt::ElideRight, textBox.width()));
        } else {
            QRect top = textBox;
            top.setHeight(metrics.height());
            QRect bottom = top.translated(0, metrics.height());
            painter->drawText(top, leading, metrics.elidedText(title, Qt::ElideRight, textBox.width()));
            QColor quiet = option.palette.color(role);
            // The summary keeps the row's text colour at 65% opacity, so it stays readable on both
            // selected and plain rows.
            quiet.setAlphaF(0.65f);
            painter->setPen(quiet);
            painter->drawText(bottom, leading, metrics.elidedText(summary, Qt::ElideRight, textBox.width()));
        }
        // The pen is reset because the summary branch left it faded, and the chevron should be
        // full strength.
        painter->setPen(option.palette.color(role));
        painter->drawText(box, Qt::AlignVCenter | Qt::AlignRight, chevron);
        painter->restore();
    }
};

// Both home lists share this setup. Uniform item sizes are off because room rows with and without
// a summary differ in height.
QListWidget *makeList(const QString &objectName, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(objectName);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(false);
    return list;
}

}  // namespace

SettingsScreen::SettingsScreen(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The home page and the room area are switched by widget, never by index.
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    home_ = new QWidget(pages_);
    auto *homeColumn = new QVBoxLayout(home_);
    homeColumn->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit(home_);
    search_->setObjectName(QStringLiteral("settingsSearch"));
    search_->setClearButtonEnabled(true);
    // The filter lets Down in the search field move into the list shown below it.
    search_->installEventFilter(this);
    roomList_ = makeList(QStringLiteral("settingsRoomList"), home_);
    roomList_->setItemDelegate(new RoomRowDelegate(roomList_));
    results_ = makeList(QStringLiteral("settingsSearchResults"), home_);
    noMatch_ = new QLabel(home_);
    noMatch_->setObjectName(QStringLiteral("settingsNoMatch"));
    noMatch_->setWordWrap(true);
    homeColumn->addWidget(search_);
    // The room list and the results share the stretch. renderResults shows only one of them, or
    // the no-match label, at a time.
    homeColumn->addWidget(roomList_, 1);
    homeColumn->addWidget(results_, 1);
    homeColumn->addWidget(noMatch_);
    homeColumn->addStretch();
    pages_->addWidget(home_);

    roomArea_ = new QScrollArea(pages_);
    roomArea_->setObjectName(QStringLiteral("settingsRoomArea"));
    // The room widget is resized to the viewport. Horizontal scrolling is off, so rooms must fit
    // the available width.
    roomArea_->setWidgetResizable(true);
    roomArea_->setFrameShape(QFrame::NoFrame);
    roomArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_->addWidget(roomArea_);

    for (QListWidget *list : {roomList_, results_}) {
        // Both keyboard activation and a plain click open a room.
        connect(list, &QListWidget::itemActivated, this, &SettingsScreen::activate);
        connect(list, &QListWidget::itemClicked, this, &SettingsScreen::activate);
    }
    connect(search_, &QLineEdit::textChanged, this, &SettingsScreen::renderResults);
    // Host changes re-render only the home rows' summaries, and only while home is shown. An open
    // room listens to the host itself.
    connect(&host_, &SettingsHost::changed, this, [this] {
        if (room_.isEmpty())
            renderHome();
    });
    connect(&host_, &SettingsHost::languageChanged, this, &SettingsScreen::retranslate);
    // retranslate runs first so texts and layout direction are set before showHome renders the
    // page.
    retranslate();
    showHome();
}

void SettingsScreen::retranslate()
{
    const i18n::Translator &texts = host_.texts();
    setLayoutDirection(texts.layoutDirection());
    search_->setPlaceholderText(texts.t(QStringLiteral("settings.home.search")));
    search_->setAccessibleName(texts.t(QStringLiteral("settings.home.search")));
    roomList_->setAccessibleName(texts.t(QStringLiteral("settings.home.rooms")));
    results_->setAccessibleName(texts.t(QStringLiteral("settings.home.results")));
    noMatch_->setText(texts.t(QStringLiteral("settings.home.no_match")));
    // On home, both the room rows and any result rows are rebuilt so their titles follow the new
    // language.
    if (room_.isEmpty()) {
        renderHome();
        renderResults();
    } else {
        // The open room is built again in the new language, where it was.
        const int scrolled = roomArea_->verticalScrollBar()->value();
        showRoom(room_);
        roomArea_->verticalScrollBar()->setValue(scrolled);
    }
}

// Clearing room_ first makes later host changes re-render home. The old room is released with
// deleteLater, so a call made from a signal inside that room does not destroy its own caller
// mid-call.
void SettingsScreen::showHome(const QString &focusRoom)
{
    room_.clear();
    if (roomWidget_)
        roomWidget_->deleteLater();
    // Clearing the text fires textChanged, which already runs renderResults when there was a
    // query. The explicit call below covers the case where the field was already empty.
    search_->clear();  // the query lives only while the home page is shown
    renderHome();
    renderResults();
    pages_->setCurrentWidget(home_);
    if (!focusRoom.isEmpty()) {
        // The loop does not break, so with duplicate ids the last matching row ends up current.
        for (int i = 0; i < roomList_->count(); ++i) {
            if (roomList_->item(i)->data(kRoomRole).toString() == focusRoom) {
                roomList_->setCurrentRow(i);
                roomList_->setFocus();
            }
        }
    }
}

// The new room is built before the old one is released. takeWidget detaches the old widget so that
// setWidget does not delete it at once, and deleteLater removes it once control returns to the
// event loop.
void SettingsScreen::showRoom(const QString &roomId)
{
    room_ = roomId;
    QWidget *room = makeSettingsRoom(roomId, host_, roomArea_);
    if (roomWidget_)
        roomWidget_->deleteLater();
    roomArea_->takeWidget();
    roomArea_->setWidget(room);
    roomWidget_ = room;
    pages_->setCurrentWidget(roomArea_);
}

void SettingsScreen::focusFirst()
{
    // On the home page the search field is the first control. With a room open, focus goes to the
    // widget after the room in the focus chain. If the room widget is already gone, nothing is
    // focused.
    if (room_.isEmpty()) {
        search_->setFocus();
        return;
    }
    if (roomWidget_)
        roomWidget_->nextInFocusChain()->setFocus();
}

// Gathers every fact the room summaries need into RoomSummaryFacts, then rebuilds each row from
// settingsRooms(). The previously current row stays selected, matched by its id.
void SettingsScreen::renderHome()
{
    const i18n::Translator &texts = host_.texts();
    const DesktopSettings &settings = host_.settings();
    AccountSession &account = host_.account();
    RoomSummaryFacts facts;
    facts.signedIn = account.signedIn();
    // Email and plan are filled only when a user object exists. The plan is labelled from nullopt
    // while usage is not loaded.
    if (account.user()) {
        facts.email = account.user()->user.email;
        facts.planLabel = planLabel(account.usage() ? account.usage()->plan : std::nullopt);
    }
    facts.inputLanguage = settings.inputLanguage;
    facts.mode = settings.mode;
    facts.hotkey = settings.hotkey;
    facts.pasteBehavior = settings.pasteBehavior;
    facts.storeHistory = settings.storeHistory;
    // The term and snippet counts are read from local storage on every render, so their summaries
    // follow saves made by the word and snippet editors.
    facts.terms = loadTerms(host_.localStorage()).size();
    facts.snippets = loadSnippets(host_.localStorage()).size();
    facts.appVersion = host_.appVersion();

    // The current id must be read before clear() deletes every item.
    const QString current = roomList_->currentItem() ? roomList_->currentItem()->data(kRoomRole).toString() : QString();
    roomList_->clear();
    for (const SettingsRoom &room : settingsRooms()) {
        auto *item = new QListWidgetItem(texts.t(roomTitleKey(room.id)), roomList_);
        const QString summary = roomSummary(room.id, facts, texts);
        item->setData(kRoomRole, room.id);
        item->setData(kSummaryRole, summary);
        item->setData(Qt::AccessibleDescriptionRole, summary);
        if (room.id == current)
            roomList_->setCurrentItem(item);
    }
}

void SettingsScreen::renderResults()
{
    const i18n::Translator &texts = host_.texts();
    const QString query = search_->text();
    // Trimming only decides whether a search is active. The untrimmed query is what gets passed to
    // searchSettings.
    const bool searching = !query.trimmed().isEmpty();
    results_->clear();
    const QList<SearchGroup> groups = searchSettings(query, texts);
    for (const SearchGroup &group : groups) {
        auto *heading = new QListWidgetItem(texts.t(roomTitleKey(group.roomId)), results_);
        // Headings are enabled but not selectable and carry no room id. Down from the search field
        // skips them, and activating one does nothing.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        for (const SettingsCapability &capability : group.matches) {
            // Three leading spaces indent capability rows under their heading. The accessible text
            // leaves the spaces out.
            auto *row = new QListWidgetItem(QStringLiteral("   ") + texts.t(capability.labelKey), results_);
            row->setData(kRoomRole, group.roomId);
            row->setData(Qt::AccessibleTextRole, texts.t(capability.labelKey));
        }
    }
    // With a blank query only the room list shows. While searching, the results show when there
    // are groups, and the no-match label shows when there are none.
    roomList_->setVisible(!searching);
    results_->setVisible(searching && !groups.isEmpty());
    noMatch_->setVisible(searching && groups.isEmpty());
}

void SettingsScreen::activate(QListWidgetItem *item)
{
    // Null items and rows with an empty room id, which are the result headings, are ignored.
    if (!item)
        return;
    const QString roomId = item->data(kRoomRole).toString();
    if (!roomId.isEmpty())
        Q_EMIT roomRequested(roomId);
}

bool SettingsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search field goes into the rows below it.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // The results are used when visible, otherwise the room list. The room list is hidden when
        // a search has no match; in that case the key goes on to the field unhandled.
        QListWidget *list = results_->isVisible() ? results_ : roomList_;
        if (!list->isVisible())
            return false;
        // The first selectable row becomes current, which skips result headings.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->flags() & Qt::ItemIsSelectable) {
                list->setCurrentRow(i);
                break;
            }
        }
        list->setFocus();
        // The key is consumed so the line edit does not handle Down as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvik::ui
