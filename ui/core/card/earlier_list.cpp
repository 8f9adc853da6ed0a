/*
 * Builds the Earlier section: a header with a title and an open-History link, a History-off note
 * with a turn-on button, and a column of item buttons. setContent switches between the note and
 * the list according to the EarlierList flags. It rebuilds the item buttons only when what they
 * would show has changed. Clicks come out as itemChosen with the item's id, as
 * openHistoryRequested, or as turnOnHistoryRequested. makeItem builds each button from child
 * labels that let mouse events through to the button.
 */
#include "ui/core/card/earlier_list.h"

#include "ui/core/card/card_texts.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/i18n/locale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// A one-line label that gives up its width to the layout and, where that is
// narrower than its text, ends the text with an ellipsis.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The label paints its own text and elides it to the contents width at paint time, so the cut
    // follows whatever width the layout gave it. visualAlignment mirrors a leading alignment in
    // right-to-left.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                              isEnabled(), shown, foregroundRole());
    }
};

// One dictation: its text in its own direction, then "<time>, <mode>".
QPushButton *makeItem(const EarlierItem &item, const QDateTime &now, const i18n::Translator &texts, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("earlierItem"));
    button->setCursor(Qt::PointingHandCursor);

    const QString text = item.text.trimmed();
    // The language, unless detected automatically, as a small tag before the text.
    QLabel *languageTag = nullptr;
    // A tag appears only for a non-empty code other than "auto". For example, "de" shows as "DE".
    if (!item.language.isEmpty() && item.language != QLatin1StringView("auto")) {
        languageTag = new QLabel(item.language.toUpper(), button);
        languageTag->setObjectName(QStringLiteral("languageTag"));
        // The labels inside the button ignore the mouse, so a press anywhere on the item reaches
        // the button.
        languageTag->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto *textLabel = new ElidedLabel(button);
    textLabel->setObjectName(QStringLiteral("earlierText"));
    textLabel->setTextFormat(Qt::PlainText);
    // The direction is taken from the dictated text, not from the interface, so each item reads in
    // its own script's direction.
    textLabel->setLayoutDirection(i18n::textDirection(text));
    textLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One line, cut with an ellipsis at the label's width.
    textLabel->setText(text.section(QLatin1Char('\n'), 0, 0));
    textLabel->setMinimumWidth(40);
    // The Ignored horizontal policy lets the layout shrink the label below its text width, and
    // ElidedLabel then cuts the text. The minimum of 40 keeps some text visible.
    textLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    const QString meta =
        relativeTimeShort(item.createdAt, now, texts) + QStringLiteral(", ") + modeLabel(item.mode, texts);
    auto *metaLabel = new QLabel(meta, button);
    metaLabel->setObjectName(QStringLiteral("subdued"));
    metaLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(button);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    auto *textRow = new QHBoxLayout;
    textRow->setSpacing(8);
    if (languageTag)
        textRow->addWidget(languageTag);
    textRow->addWidget(textLabel, 1);
    layout->addLayout(textRow);
    layout->addWidget(metaLabel);
    // The button's minimum height is taken from its inner layout, so it is at least as tall as the
    // text row and the meta line together.
    button->setMinimumHeight(layout->sizeHint().height());
    // Assistive tools get the whole trimmed text, not the single elided line, with the time and
    // mode as the description.
    button->setAccessibleName(text);
    button->setAccessibleDescription(meta);
    return button;
}

}  // namespace

EarlierSection::EarlierSection(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("earlier"));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("earlierTitle"));
    openHistory_ = new QPushButton(this);
    openHistory_->setProperty("link", true);
    openHistory_->setCursor(Qt::PointingHandCursor);
    // The title and the link share a flow layout, so the link drops under the title when both
    // don't fit.
    auto *header = new FlowLayout(nullptr, 12, 4);
    header->addWidget(title_);
    header->addWidget(openHistory_, 0, Qt::AlignTrailing);

    historyOff_ = new QWidget(this);
    offText_ = new QLabel(historyOff_);
    offText_->setObjectName(QStringLiteral("subdued"));
    offText_->setWordWrap(true);
    turnOn_ = new QPushButton(historyOff_);
    turnOn_->setCursor(Qt::PointingHandCursor);
    auto *offLayout = new FlowLayout(historyOff_, 12, 8);
    offLayout->addWidget(offText_, 1);
    offLayout->addWidget(turnOn_, 0, Qt::AlignTrailing);

    itemsLayout_ = new QVBoxLayout;
    itemsLayout_->setSpacing(6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(header);
    layout->addWidget(historyOff_);
    layout->addLayout(itemsLayout_);

    connect(openHistory_, &QPushButton::clicked, this, &EarlierSection::openHistoryRequested);
    connect(turnOn_, &QPushButton::clicked, this, &EarlierSection::turnOnHistoryRequested);
}

void EarlierSection::setContent(const EarlierList &list, const QDateTime &now, const i18n::Translator &texts)
{
    setVisible(list.visible);
    setAccessibleName(texts.t(QStringLiteral("slip.earlier.aria")));
    title_->setText(texts.t(QStringLiteral("slip.earlier.title")));
    // In History-off mode the title and the link hide and only the note shows; otherwise the note
    // hides.
    title_->setVisible(!list.historyOff);
    openHistory_->setText(texts.t(QStringLiteral("slip.earlier.open_history")));
    openHistory_->setVisible(!list.historyOff);
    historyOff_->setVisible(list.historyOff);
    offText_->setText(texts.t(QStringLiteral("slip.history.off_title")) + QLatin1Char(' ') +
                      texts.t(QStringLiteral("slip.history.off_body")));
    turnOn_->setText(texts.t(QStringLiteral("slip.history.turn_on")));

    // The comparison key holds, for each item, its id, text and language plus the formatted time
    // and mode. A change of interface language, or a relative time moving on (for example from 2
    // to 3 minutes), therefore also rebuilds the buttons.
    QStringList shown;
    for (const EarlierItem &item : list.items)
        shown << item.id << item.text << item.language << relativeTimeShort(item.createdAt, now, texts)
              << modeLabel(item.mode, texts);
    // When the content is unchanged, the existing buttons stay, and so does keyboard focus on one
    // of them.
    if (shown == shownItems_)
        return;
    shownItems_ = shown;
    // Deleting the old buttons also takes them out of itemsLayout_, before the new ones are added.
    qDeleteAll(itemButtons_);
    itemButtons_.clear();
    for (const EarlierItem &item : list.items) {
        QPushButton *button = makeItem(item, now, texts, this);
        // The id is captured by value, so each button emits its own item's id.
        connect(button, &QPushButton::clicked, this, [this, id = item.id] { Q_EMIT itemChosen(id); });
        itemsLayout_->addWidget(button);
        button->show();  // at once, not when the layout gets to it
        itemButtons_.append(button);
    }
}

}  // namespace orvik::ui
