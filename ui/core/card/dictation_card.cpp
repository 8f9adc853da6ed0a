/*
 * Builds and renders the main card: a slip frame with six pages, of which showPage keeps only one
 * visible, an Earlier section and a footer. All drawing goes through render(). setState,
 * setTranslator, setClock and a 30-second timer each re-run it. render derives SlipState from
 * state_ with slipState, fills the matching page, then refreshes the frame's accessibility, the
 * Earlier list and the footer. Child widgets' signals are forwarded as the card's own signals.
 * metaRow and hintRow report which row belongs to the current slip state.
 */
#include "ui/core/card/dictation_card.h"

#include "ui/core/card/card_footer.h"
#include "ui/core/card/card_texts.h"
#include "ui/core/card/earlier_list.h"
#include "ui/core/card/first_run_lesson.h"
#include "ui/core/card/hint_row.h"
#include "ui/core/card/language_picker.h"
#include "ui/core/card/meta_row.h"
#include "ui/core/card/sign_in_panel.h"
#include "ui/core/service/error_text.h"
#include "ui/core/settings/hotkey.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/i18n/locale.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

using namespace std::chrono_literals;
using Start = HintRowContent::Start;

// Re-rendering every 30 s lets relative times such as "5m ago" advance with no state change; the
// smallest unit shown is a minute.
constexpr auto kTick = 30s;
const QString kCaret = QStringLiteral("▍");

// Labels wrap by default, so long texts grow taller instead of widening the card.
QLabel *makeLabel(QWidget *parent, const QString &objectName = QString())
{
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

// The "primary" property is set only when asked, so secondary buttons carry no such property at
// all.
QPushButton *makeButton(QWidget *parent, const QString &objectName, bool primary = false)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    if (primary)
        button->setProperty("primary", true);
    return button;
}

// Zero margins, because the slip frame's own layout already supplies the 22/20 padding.
QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

// A user text (transcript, live text) reads in its own direction, whatever
// the interface's.
void setUserTextDirection(QLabel *label, const QString &text, Qt::LayoutDirection interface)
{
    // AlignLeading follows the label's own direction, so a right-to-left transcript starts at the
    // right even in a left-to-right interface.
    label->setLayoutDirection(i18n::textDirection(text, interface));
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
}

}  // namespace

// The clock defaults to the current UTC time; setClock can replace it.
DictationCard::DictationCard(QWidget *parent) : QWidget(parent), now_([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("dictationView"));
    setAttribute(Qt::WA_StyledBackground);

    slipFrame_ = new QFrame(this);
    slipFrame_->setObjectName(QStringLiteral("slip"));
    auto *slipLayout = new QVBoxLayout(slipFrame_);
    slipLayout->setContentsMargins(22, 20, 22, 20);
    // The sign-in panel is made before the other pages. Each build function stores its widgets in
    // members and returns its page for pages_.
    signIn_ = new SignInPanel(slipFrame_);
    // One page at a time; the hidden ones take no room, so the card is as
    // tall as the page it shows.
    pages_ = {signIn_,         buildFirstRunPage(), buildTranscriptPage(),
              buildLivePage(), buildErrorPage(),    buildOfflinePage()};
    // Pages are stacked in pages_ order; only visibility decides which one shows.
    for (QWidget *page : std::as_const(pages_))
        slipLayout->addWidget(page);

    earlier_ = new EarlierSection(this);
    footer_ = new CardFooter(this);

    // The slip and the Earlier list scroll when the window is too short for
    // them; they never scroll sideways, their rows wrap instead. The footer
    // stays in view under them.
    scrolled_ = new QWidget;
    // Created without a parent; QScrollArea::setWidget below takes ownership of it.
    scrolled_->setObjectName(QStringLiteral("cardContent"));
    auto *content = new QVBoxLayout(scrolled_);
    content->setContentsMargins(20, 16, 20, 4);
    content->setSpacing(16);
    content->addWidget(slipFrame_);
    content->addWidget(earlier_);
    // The stretch keeps the slip and the list at the top when they are shorter than the viewport.
    content->addStretch();
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cardScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->verticalScrollBar()->setObjectName(QStringLiteral("cardScrollBar"));
    // With a resizable widget the content takes the viewport's width, which is what lets its rows
    // wrap instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(scrolled_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Stretch factor 1 gives all spare height to the scroll area, so the footer keeps only its
    // natural height.
    layout->addWidget(scroll_, 1);
    auto *footerRow = new QVBoxLayout;
    footerRow->setContentsMargins(20, 0, 20, 16);
    footerRow->addWidget(footer_);
    layout->addLayout(footerRow);

    connect(signIn_, &SignInPanel::fieldsEdited, this, &DictationCard::signInFieldsEdited);
    connect(signIn_, &SignInPanel::signInRequested, this, &DictationCard::signInRequested);
    connect(signIn_, &SignInPanel::checkConfirmationRequested, this, &DictationCard::checkConfirmationRequested);
    connect(signIn_, &SignInPanel::useDifferentEmailRequested, this, &DictationCard::useDifferentEmailRequested);
    connect(earlier_, &EarlierSection::itemChosen, this, &DictationCard::historyItemChosen);
    connect(earlier_, &EarlierSection::openHistoryRequested, this, &DictationCard::openHistoryRequested);
    // A request to turn history on is forwarded as a request to open the privacy settings.
    connect(earlier_, &EarlierSection::turnOnHistoryRequested, this, &DictationCard::openPrivacySettingsRequested);
    connect(footer_, &CardFooter::modeChosen, this, &DictationCard::modeChanged);

    ticker_.setInterval(kTick);
    // Each tick runs a full render, not just a time update.
    connect(&ticker_, &QTimer::timeout, this, &DictationCard::render);
    ticker_.start();
    // Styled once every part exists with its name: the scroll bar takes its
    // look when it is made, before it could be named.
    setStyleSheet(viewStyleSheet());
    // First render with the default state, so a page is visible before any setState.
    render();
}

// The transcript and live pages both use this, so a language choice from either row leaves the
// card as the same signal.
MetaRow *DictationCard::makeMetaRow(QWidget *parent)
{
    auto *row = new MetaRow(parent);
    connect(row, &MetaRow::languageChosen, this, &DictationCard::inputLanguageChanged);
    connect(row, &MetaRow::languageSettingsRequested, this, &DictationCard::openLanguageSettingsRequested);
    return row;
}

// Shared by the first-run, transcript and error pages, so any of them can start dictation or
// change the hotkey.
HintRow *DictationCard::makeHintRow(QWidget *parent)
{
    auto *row = new HintRow(parent);
    connect(row, &HintRow::startRequested, this, &DictationCard::startDictationRequested);
    connect(row, &HintRow::changeHotkeyRequested, this, &DictationCard::changeHotkeyRequested);
    return row;
}

QWidget *DictationCard::buildFirstRunPage()
{
    firstRunPage_ = new QWidget(slipFrame_);
    firstRun_ = new FirstRunLesson(firstRunPage_);
    firstRunHint_ = makeHintRow(firstRunPage_);
    auto *layout = pageLayout(firstRunPage_);
    layout->addWidget(firstRun_);
    layout->addWidget(firstRunHint_);
    connect(firstRun_, &FirstRunLesson::languageChosen, this, &DictationCard::inputLanguageChanged);
    connect(firstRun_, &FirstRunLesson::dismissed, this, &DictationCard::firstRunDismissed);
    return firstRunPage_;
}

QWidget *DictationCard::buildTranscriptPage()
{
    transcriptPage_ = new QWidget(slipFrame_);
    transcriptMeta_ = makeMetaRow(transcriptPage_);
    transcript_ = makeLabel(transcriptPage_, QStringLiteral("transcript"));
    transcript_->setTextFormat(Qt::PlainText);
    transcript_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copy_ = makeButton(transcriptPage_, QStringLiteral("copy"), true);
    copyToInsert_ = makeButton(transcriptPage_, QStringLiteral("copyToInsert"));
    copyRow_ = new QWidget(transcriptPage_);
    auto *copyLayout = new FlowLayout(copyRow_, 8, 8);
    copyLayout->addWidget(copy_);
    copyLayout->addWidget(copyToInsert_);
    copy_->setParent(copyRow_);
    copyToInsert_->setParent(copyRow_);
    transcriptHint_ = makeHintRow(transcriptPage_);
    privacyNote_ = makeLabel(transcriptPage_, QStringLiteral("privacyNote"));

    auto *layout = pageLayout(transcriptPage_);
    layout->addWidget(transcriptMeta_);
    layout->addWidget(transcript_);
    layout->addWidget(copyRow_);
    layout->addWidget(transcriptHint_);
    layout->addWidget(privacyNote_);

    // Nothing is copied without a transcript.
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (!state_.transcript.trimmed().isEmpty())
            Q_EMIT copyRequested();
    });
    connect(copyToInsert_, &QPushButton::clicked, this, [this] {
        if (!state_.transcript.trimmed().isEmpty())
            Q_EMIT copyToInsertRequested();
    });
    return transcriptPage_;
}

QWidget *DictationCard::buildLivePage()
{
    livePage_ = new QWidget(slipFrame_);
    liveMeta_ = makeMetaRow(livePage_);
    live_ = makeLabel(livePage_, QStringLiteral("liveText"));
    // Rich text because renderLive builds HTML spans for the partial text and the caret.
    live_->setTextFormat(Qt::RichText);
    // Keeps room for a line while nothing has been heard yet.
    live_->setMinimumHeight(48);
    stopRow_ = new QWidget(livePage_);
    againToStop_ = makeLabel(stopRow_, QStringLiteral("subdued"));
    againToStop_->setTextFormat(Qt::RichText);
    stop_ = makeButton(stopRow_, QStringLiteral("stop"), true);
    // The stop button sits beside the hint while both fit, else under it.
    auto *stopLayout = new FlowLayout(stopRow_, 12, 8);
    stopLayout->addWidget(againToStop_, 1);
    stopLayout->addWidget(stop_, 0, Qt::AlignTrailing);

    auto *layout = pageLayout(livePage_);
    layout->addWidget(liveMeta_);
    layout->addWidget(live_);
    layout->addWidget(stopRow_);
    connect(stop_, &QPushButton::clicked, this, &DictationCard::stopDictationRequested);
    return livePage_;
}

QWidget *DictationCard::buildErrorPage()
{
    errorPage_ = new QWidget(slipFrame_);
    auto *icon = new QLabel(QStringLiteral("!"), errorPage_);
    icon->setObjectName(QStringLiteral("errorIcon"));
    errorTitle_ = makeLabel(errorPage_, QStringLiteral("slipTitle"));
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(icon, 0, Qt::AlignTop);
    titleRow->addWidget(errorTitle_, 1);
    errorBody_ = makeLabel(errorPage_);
    errorBody_->setTextFormat(Qt::PlainText);
    stepsTitle_ = makeLabel(errorPage_, QStringLiteral("sectionTitle"));
    steps_ = makeLabel(errorPage_);
    steps_->setTextFormat(Qt::RichText);
    errorAction_ = makeButton(errorPage_, QStringLiteral("errorAction"), true);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(errorAction_);
    actionRow->addStretch();
    errorHint_ = makeHintRow(errorPage_);

    auto *layout = pageLayout(errorPage_);
    layout->addLayout(titleRow);
    layout->addWidget(errorBody_);
    layout->addWidget(stepsTitle_);
    layout->addWidget(steps_);
    layout->addLayout(actionRow);
    layout->addWidget(errorHint_);
    connect(errorAction_, &QPushButton::clicked, this, [this] {
        // Emitted only while an error is present; the action is derived from that error by
        // errorAction.
        if (state_.error)
            Q_EMIT errorActionRequested(errorAction(*state_.error));
    });
    return errorPage_;
}

QWidget *DictationCard::buildOfflinePage()
{
    offlinePage_ = new QWidget(slipFrame_);
    offlineTitle_ = makeLabel(offlinePage_, QStringLiteral("slipTitle"));
    offlineBody_ = makeLabel(offlinePage_);
    offlineCheck_ = makeButton(offlinePage_, QStringLiteral("checkAgain"), true);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(offlineCheck_);
    actionRow->addStretch();
    offlineUnavailable_ = makeLabel(offlinePage_, QStringLiteral("subdued"));
    auto *layout = pageLayout(offlinePage_);
    layout->addWidget(offlineTitle_);
    layout->addWidget(offlineBody_);
    layout->addLayout(actionRow);
    layout->addWidget(offlineUnavailable_);
    connect(offlineCheck_, &QPushButton::clicked, this, &DictationCard::readinessCheckRequested);
    return offlinePage_;
}

// Hidden pages take no room in the frame's layout, so only the shown page sizes the card.
void DictationCard::showPage(QWidget *page)
{
    for (QWidget *each : std::as_const(pages_))
        each->setVisible(each == page);
}

void DictationCard::setState(const DictationCardState &state)
{
    // The whole state is replaced; render then recomputes everything from it.
    state_ = state;
    render();
}

void DictationCard::setTranslator(const i18n::Translator &texts)
{
    texts_ = texts;
    // The interface direction comes from the translator, so a language change can mirror the card.
    setLayoutDirection(texts.layoutDirection());
    render();
}

void DictationCard::setClock(std::function<QDateTime()> now)
{
    now_ = std::move(now);
    render();
}

// In IdleWithSlip and HistoryOff the transcript's row is returned only while visible within its
// page, so a blank transcript gives nullptr. Processing also gives nullptr, because renderLive
// hides the live row unless recording.
MetaRow *DictationCard::metaRow() const
{
    switch (slip_) {
    case SlipState::IdleWithSlip:
    case SlipState::HistoryOff: return transcriptMeta_->isVisibleTo(transcriptPage_) ? transcriptMeta_ : nullptr;
    case SlipState::Recording: return liveMeta_;
    default: return nullptr;
    }
}

// SignedOut, Recording, Processing and Offline have no hint row and give nullptr.
HintRow *DictationCard::hintRow() const
{
    switch (slip_) {
    case SlipState::FirstRun: return firstRunHint_;
    case SlipState::IdleWithSlip:
    case SlipState::IdleEmpty:
    case SlipState::HistoryOff: return transcriptHint_;
    case SlipState::Error: return errorHint_;
    default: return nullptr;
    }
}

QString DictationCard::hotkeyText() const
{
    return displayHotkey(state_.hotkey);
}

void DictationCard::fillHintRow(HintRow *row, int start)
{
    HintRowContent content;
    content.hotkeyText = hotkeyText();
    // The int is cast back to the Start enum; callers pass int(Start::...) values.
    content.start = Start(start);
    // Warnings and notices are kept in English and shown in the card's language.
    content.warning = shownMessage(state_.firstWarning, texts_);
    content.notice = shownMessage(state_.notice, texts_);
    content.hotkeyRegistrationFailed = state_.hotkeyRegistrationFailed;
    row->setContent(content, texts_);
}

void DictationCard::render()
{
    // The previous state is kept only to spot the move into Error.
    const SlipState previous = slip_;
    slip_ = slipState(state_);

    switch (slip_) {
    case SlipState::SignedOut:
        signIn_->setContent(state_.signIn, hotkeyText(), texts_);
        showPage(signIn_);
        break;
    case SlipState::FirstRun:
        firstRun_->setContent(hotkeyText(), state_.inputLanguage, texts_);
        fillHintRow(firstRunHint_, int(Start::Prominent));
        showPage(firstRunPage_);
        break;
    case SlipState::IdleWithSlip:
    case SlipState::IdleEmpty:
    case SlipState::HistoryOff:
        renderTranscript();
        showPage(transcriptPage_);
        break;
    case SlipState::Recording:
    case SlipState::Processing:
        renderLive();
        showPage(livePage_);
        break;
    case SlipState::Error:
        renderError();
        showPage(errorPage_);
        break;
    case SlipState::Offline:
        renderOffline();
        showPage(offlinePage_);
        break;
    }

    // Sign-in and first-run name the frame by their purpose; every other state names it as the
    // current dictation.
    const char *nameKey = slip_ == SlipState::SignedOut  ? "slip.aria.sign_in"
                          : slip_ == SlipState::FirstRun ? "slip.aria.how_it_works"
                                                         : "slip.aria.current_dictation";
    slipFrame_->setAccessibleName(texts_.t(QString::fromLatin1(nameKey)));
    setStyleProperty(slipFrame_, "alert", slip_ == SlipState::Error);
    // The alert fires only on entering Error, so timer ticks and other re-renders while the error
    // stays shown do not announce it again.
    if (slip_ == SlipState::Error && previous != SlipState::Error) {
        // Announced as an alert, so a screen reader reads the failure at once.
        QAccessibleEvent alert(slipFrame_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

    // The Earlier list gets the slip state too, and the clock's time so its own relative times
    // match the card's.
    earlier_->setContent(earlierList(state_, slip_), now_(), texts_);
    // The footer is hidden when signed out but still filled, so it is current when it reappears.
    footer_->setVisible(slip_ != SlipState::SignedOut);
    footer_->setContent(state_.mode, dictatingLocked(state_), state_.usageLabel, texts_);
}

void DictationCard::renderTranscript()
{
    // Whitespace-only transcripts count as blank.
    const QString text = state_.transcript.trimmed();
    const bool blank = text.isEmpty();
    // historyOff with nothing dictated shows no meta line.
    transcriptMeta_->setVisible(slip_ != SlipState::IdleEmpty && !blank);
    MetaRowContent meta;
    meta.mode = state_.mode;
    meta.inputLanguage = state_.inputLanguage;
    meta.outputLanguage = state_.outputLanguage;
    // Nothing when transcriptTime is blank or unreadable; the meta row gets that empty optional.
    meta.timeAgo = relativeTimeAgo(state_.transcriptTime, now_(), texts_);
    transcriptMeta_->setContent(meta, texts_);

    // A blank transcript shows a translated placeholder, styled subdued. Interaction is turned off
    // below, so the placeholder cannot be selected as if it were text.
    transcript_->setText(blank ? texts_.t(QStringLiteral("slip.empty.transcript_here")) : text);
    setStyleProperty(transcript_, "subdued", blank);
    // For the placeholder an empty string is passed, so the direction does not come from user
    // text.
    setUserTextDirection(transcript_, blank ? QString() : text, layoutDirection());
    transcript_->setTextInteractionFlags(blank ? Qt::NoTextInteraction
                                               : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    copyRow_->setVisible(!blank);
    copy_->setText(texts_.t(QStringLiteral("slip.action.copy")));
    copyToInsert_->setText(texts_.t(QStringLiteral("slip.action.copy_to_insert")));
    // With no transcript, starting dictation is offered prominently; otherwise ordinarily.
    fillHintRow(transcriptHint_, int(blank ? Start::Prominent : Start::Ordinary));

    const auto note = audioDiscardedNote(state_.privacyReceipt, texts_);
    privacyNote_->setText(note.value_or(QString()));
    // Hidden in IdleEmpty even when the receipt would give a note.
    privacyNote_->setVisible(note.has_value() && slip_ != SlipState::IdleEmpty);
}

void DictationCard::renderLive()
{
    // Processing shares this page but gets no meta row, no caret and no stop row.
    const bool recording = slip_ == SlipState::Recording;
    liveMeta_->setVisible(recording);
    MetaRowContent meta;
    meta.mode = state_.mode;
    meta.inputLanguage = state_.inputLanguage;
    meta.outputLanguage = state_.outputLanguage;
    meta.dictating = true;
    liveMeta_->setContent(meta, texts_);

    const QString settled = state_.liveSettled;
    const QString partial = state_.livePartial;
    // Both parts are escaped, so user text cannot become markup. For example, settled "hello" and
    // partial "wor" while recording give "hello " then "wor" in the grey span, then the caret
    // span.
    QString html = settled.toHtmlEscaped();
    if (!settled.isEmpty() && !partial.isEmpty())
        html += QLatin1Char(' ');
    if (!partial.isEmpty())
        html += QStringLiteral("<span style=\"color:#6B7785;\">") + partial.toHtmlEscaped() + QStringLiteral("</span>");
    if (recording)
        html += QStringLiteral("<span style=\"color:#307DA1;\">") + kCaret + QStringLiteral("</span>");
    live_->setText(html);
    // The direction is judged on settled plus partial text together.
    setUserTextDirection(live_, settled + partial, layoutDirection());

    stopRow_->setVisible(recording);
    // The template is escaped before the hotkey is inserted, so only keyCapHtml's markup stays
    // live.
    againToStop_->setText(i18n::fillTemplate(texts_.t(QStringLiteral("slip.hint.press_again_line")).toHtmlEscaped(),
                                             QStringLiteral("{hotkey}"), keyCapHtml(hotkeyText())));
    stop_->setText(texts_.t(QStringLiteral("slip.action.stop")));
}

void DictationCard::renderError()
{
    // Dereferenced unchecked; this relies on state_.error holding a value whenever render reaches
    // the Error case.
    const DictationError &error = *state_.error;
    const ErrorCardTexts card = errorCardTexts(error, texts_);
    errorTitle_->setText(card.title);
    errorBody_->setText(card.body);
    stepsTitle_->setText(card.stepsTitle);
    stepsTitle_->setVisible(!card.steps.isEmpty());
    // Each step is escaped and wrapped as a list item; the title and list are hidden together when
    // there are no steps.
    QString steps = QStringLiteral("<ol style=\"margin-left:0px; -qt-list-indent:1;\">");
    for (const QString &step : card.steps)
        steps += QStringLiteral("<li>") + step.toHtmlEscaped() + QStringLiteral("</li>");
    steps += QStringLiteral("</ol>");
    steps_->setText(steps);
    steps_->setVisible(!card.steps.isEmpty());
    errorAction_->setText(card.actionLabel);
    // A retryable error gives the hint row Start::None; otherwise starting is offered ordinarily.
    fillHintRow(errorHint_, int(error.canRetry ? Start::None : Start::Ordinary));
}

void DictationCard::renderOffline()
{
    // Every offline text is looked up again on each render, so a language change applies here too.
    offlineTitle_->setText(texts_.t(QStringLiteral("error.slip.offline_title")));
    offlineBody_->setText(texts_.t(QStringLiteral("error.slip.offline_body")));
    offlineCheck_->setText(texts_.t(QStringLiteral("error.slip.action_check_again")));
    offlineUnavailable_->setText(texts_.t(QStringLiteral("slip.offline.unavailable")));
}

}  // namespace orvik::ui
