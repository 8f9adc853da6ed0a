/*
 * Builds and drives Compose's overlay: a translucent layer over the whole parent with a centred
 * panel. build() creates every widget once, and render() then shows, hides and retexts them from
 * ComposeFlow's state. The flow holds the logic: button clicks call into it, its changed() signal
 * runs render() again, and closed() hides the dialog and emits finished(). fitToParent() sizes the
 * layer to the parent and the panel to its content. It runs again on the parent's resizes and on
 * the body's and panel's layout requests. revealChange() remembers the last step and piece count
 * it saw, so that it scrolls to and focuses what a change brought.
 */
#include "ui/features/compose/compose_dialog.h"

#include "ui/core/widgets/view_style.h"

#include <QAccessible>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Widest the panel gets, in pixels; kMargin is the gap kept from the window's edges and
// kPanelPadding the padding inside the panel.
constexpr int kPanelWidth = 560;
constexpr int kMargin = 16;
constexpr int kPanelPadding = 18;

// A word-wrapped, top-aligned label; heading() and hint() build on it.
QLabel *textLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

QLabel *heading(const QString &objectName, QWidget *parent)
{
    QLabel *label = textLabel(objectName, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel *hint(const QString &objectName, QWidget *parent)
{
    QLabel *label = textLabel(objectName, parent);
    setStyleProperty(label, "subdued", true);
    return label;
}

QPushButton *button(const QString &objectName, QWidget *parent, bool primary = false)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(objectName);
    if (primary)
        setStyleProperty(b, "primary", true);
    return b;
}

// With no name given, the accessible name is the visible text. A separate name lets the row
// buttons carry their row number for screen readers.
void setTextAndName(QPushButton *b, const QString &text, const QString &name = QString())
{
    b->setText(text);
    b->setAccessibleName(name.isEmpty() ? text : name);
}

// Used for the per-row accessible names, with n counted from 1.
QString withNumber(const QString &text, int n)
{
    return i18n::fillTemplate(text, QStringLiteral("{n}"), QString::number(n));
}

}  // namespace

ComposeDialog::ComposeDialog(ComposeOperations operations, const i18n::Translator &texts, QWidget *parent)
    : QWidget(parent), texts_(texts), flow_(new ComposeFlow(std::move(operations), texts, this))
{
    setObjectName(QStringLiteral("composeDialog"));
    // The system background is not drawn; paintEvent fills the whole dimming layer itself.
    setAttribute(Qt::WA_NoSystemBackground);
    setStyleSheet(viewStyleSheet() +
                  QStringLiteral("QFrame#composePanel { background: #FFFFFF; border: 1px solid #D5DCE3; "
                                 "border-radius: 12px; } "
                                 "QScrollArea#composeScroll, QWidget#composeBody { background: transparent; }"));
    // build() must come first because retranslate() sets texts on the widgets it creates.
    // retranslate() ends in render(), so the flow's state is shown before any changed() signal.
    build();
    retranslate();
    connect(flow_, &ComposeFlow::changed, this, &ComposeDialog::render);
    connect(flow_, &ComposeFlow::closed, this, [this] {
        hide();
        Q_EMIT finished();
    });
    // Watching the parent lets eventFilter refit the dialog whenever the parent is resized.
    if (parent)
        parent->installEventFilter(this);
    // Stays hidden until open().
    hide();
}

void ComposeDialog::build()
{
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("composePanel"));
    panel_->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(panel_);
    outer->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    outer->setSpacing(8);

    auto *top = new QHBoxLayout;
    title_ = heading(QStringLiteral("composeTitle"), panel_);
    QFont large = title_->font();
    // A quarter larger than the default font, for example 10 pt becomes 12.5 pt.
    large.setPointSizeF(large.pointSizeF() * 1.25);
    title_->setFont(large);
    close_ = button(QStringLiteral("composeClose"), panel_);
    close_->setFlat(true);
    top->addWidget(title_, 1);
    top->addWidget(close_, 0, Qt::AlignTop);
    outer->addLayout(top);

    auto *scroll = scroll_ = new QScrollArea(panel_);
    scroll->setObjectName(QStringLiteral("composeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = body_ = new QWidget(scroll);
    body->setObjectName(QStringLiteral("composeBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);

    intro_ = textLabel(QStringLiteral("composeIntro"), body);
    column->addWidget(intro_);

    goalHeading_ = heading(QStringLiteral("composeGoalHeading"), body);
    goalHint_ = hint(QStringLiteral("composeGoalHint"), body);
    dictateGoal_ = button(QStringLiteral("composeDictateGoal"), body);
    goalText_ = textLabel(QStringLiteral("composeGoalText"), body);
    goalText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addSpacing(4);
    column->addWidget(goalHeading_);
    column->addWidget(goalHint_);
    column->addWidget(dictateGoal_, 0, Qt::AlignLeading);
    column->addWidget(goalText_);

    content_ = new QWidget(body);
    content_->setObjectName(QStringLiteral("composeContent"));
    auto *contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 4, 0, 0);
    contentColumn->setSpacing(6);
    contentHeading_ = heading(QStringLiteral("composeContentHeading"), content_);
    contentHint_ = hint(QStringLiteral("composeContentHint"), content_);
    contentColumn->addWidget(contentHeading_);
    contentColumn->addWidget(contentHint_);
    // All kComposeChunkLimit rows are made up front. render() shows only the first rows, as many
    // as there are pieces, and hides the rest.
    for (int i = 0; i < kComposeChunkLimit; ++i) {
        ChunkRow &row = rows_[static_cast<std::size_t>(i)];
        row.row = new QWidget(content_);
        row.row->setObjectName(QStringLiteral("composeChunk%1").arg(i + 1));
        // The text on its own line, its buttons under it: pieces stay
        // readable in a narrow window.
        auto *grid = new QGridLayout(row.row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(4);
        row.number = textLabel(QStringLiteral("composeChunkNumber"), row.row);
        row.number->setText(QStringLiteral("%1.").arg(i + 1));
        row.number->setWordWrap(false);
        row.text = textLabel(QStringLiteral("composeChunkText"), row.row);
        row.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row.again = button(QStringLiteral("composeChunkAgain"), row.row);
        row.remove = button(QStringLiteral("composeChunkDelete"), row.row);
        auto *actions = new QHBoxLayout;
        actions->addWidget(row.again);
        actions->addWidget(row.remove);
        actions->addStretch(1);
        grid->addWidget(row.number, 0, 0, Qt::AlignTop);
        grid->addWidget(row.text, 0, 1);
        grid->addLayout(actions, 1, 1);
        grid->setColumnStretch(1, 1);
        contentColumn->addWidget(row.row);
        // i is captured by value, so each row's buttons act on that row's own index.
        connect(row.again, &QPushButton::clicked, this, [this, i] { flow_->dictateContent(i); });
        connect(row.remove, &QPushButton::clicked, this, [this, i] { flow_->deleteContent(i); });
    }
    addContent_ = button(QStringLiteral("composeAddContent"), content_);
    contentColumn->addWidget(addContent_, 0, Qt::AlignLeading);
    column->addWidget(content_);

    compose_ = button(QStringLiteral("composeCompose"), body, true);
    composing_ = hint(QStringLiteral("composeComposing"), body);
    column->addWidget(compose_, 0, Qt::AlignLeading);
    column->addWidget(composing_);

    preview_ = new QWidget(body);
    preview_->setObjectName(QStringLiteral("composePreview"));
    auto *previewColumn = new QVBoxLayout(preview_);
    previewColumn->setContentsMargins(0, 4, 0, 0);
    previewHeading_ = heading(QStringLiteral("composePreviewHeading"), preview_);
    previewText_ = textLabel(QStringLiteral("composePreviewText"), preview_);
    previewText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Plain text, so a composed message is never read as rich text.
    previewText_->setTextFormat(Qt::PlainText);
    useThis_ = button(QStringLiteral("composeUseThis"), preview_, true);
    previewColumn->addWidget(previewHeading_);
    previewColumn->addWidget(previewText_);
    previewColumn->addWidget(useThis_, 0, Qt::AlignLeading);
    column->addWidget(preview_);

    error_ = textLabel(QStringLiteral("composeError"), body);
    setStyleProperty(error_, "message", QStringLiteral("failure"));
    retry_ = button(QStringLiteral("composeRetry"), body);
    column->addWidget(error_);
    column->addWidget(retry_, 0, Qt::AlignLeading);
    column->addStretch(1);
    // Set once the column is filled. Because widgetResizable is on, the body follows the
    // viewport's width.
    scroll->setWidget(body);
    // The body and the panel are watched for LayoutRequest, so that rewrapped text makes the panel
    // refit.
    body->installEventFilter(this);
    panel_->installEventFilter(this);
    outer->addWidget(scroll, 1);

    footer_ = hint(QStringLiteral("composeFooter"), panel_);
    outer->addWidget(footer_);

    // The dialog does not hide here; it hides only when the flow emits closed().
    connect(close_, &QPushButton::clicked, this, &ComposeDialog::closeDialog);
    connect(dictateGoal_, &QPushButton::clicked, flow_, &ComposeFlow::dictateGoal);
    connect(addContent_, &QPushButton::clicked, this, [this] { flow_->dictateContent(); });
    connect(compose_, &QPushButton::clicked, flow_, &ComposeFlow::compose);
    connect(useThis_, &QPushButton::clicked, flow_, &ComposeFlow::useResult);
    connect(retry_, &QPushButton::clicked, flow_, &ComposeFlow::retry);
}

void ComposeDialog::setTranslator(const i18n::Translator &texts)
{
    // The copy kept here is used for every later text lookup in retranslate() and render().
    texts_ = texts;
    flow_->setTranslator(texts);
    retranslate();
}

void ComposeDialog::setQuietMode(bool quiet)
{
    quiet_ = quiet;
    // The hints and the footer are hidden or shown again in render().
    render();
}

void ComposeDialog::retranslate()
{
    const auto t = [this](const char *key) { return texts_.t(QString::fromLatin1(key)); };
    // Right-to-left languages mirror the whole dialog, the panel included.
    setLayoutDirection(texts_.layoutDirection());
    panel_->setAccessibleName(t("compose.title"));
    title_->setText(t("compose.title"));
    setTextAndName(close_, t("compose.close"), t("compose.close_name"));
    intro_->setText(
        i18n::fillTemplate(t("compose.intro"), QStringLiteral("{limit}"), QString::number(kComposeChunkLimit)));
    goalHeading_->setText(t("compose.goal.heading"));
    goalHint_->setText(t("compose.goal.hint"));
    goalText_->setAccessibleName(t("compose.goal.heading"));
    contentHeading_->setText(t("compose.content.heading"));
    contentHint_->setText(t("compose.content.hint"));
    for (int i = 0; i < kComposeChunkLimit; ++i) {
        const ChunkRow &row = rows_[static_cast<std::size_t>(i)];
        // Every row shows the same button texts, but the accessible names carry the row number,
        // from 1 to kComposeChunkLimit.
        setTextAndName(row.again, t("compose.content.again"), withNumber(t("compose.content.again_name"), i + 1));
        setTextAndName(row.remove, t("compose.content.delete"), withNumber(t("compose.content.delete_name"), i + 1));
    }
    setTextAndName(compose_, t("compose.compose"));
    composing_->setText(t("compose.composing"));
    previewHeading_->setText(t("compose.preview.heading"));
    previewText_->setAccessibleName(t("compose.preview.heading"));
    setTextAndName(useThis_, t("compose.preview.use"));
    setTextAndName(retry_, t("compose.retry"));
    render();
}

void ComposeDialog::render()
{
    const ComposeState &state = flow_->state();
    const auto t = [this](const char *key) { return texts_.t(QString::fromLatin1(key)); };
    // While listening or composing, the dictate, again, delete and add buttons are disabled, so no
    // second recording can be started.
    const bool busy = composeListening(state) || state.step == ComposeStep::Composing;
    // A goal made only of spaces counts as no goal.
    const bool hasGoal = !state.goalText.trimmed().isEmpty();
    const auto pieces = static_cast<int>(state.contentChunks.size());

    goalHint_->setVisible(!quiet_);
    setTextAndName(dictateGoal_, t(hasGoal ? "compose.goal.dictate_again" : "compose.goal.dictate"));
    dictateGoal_->setEnabled(!busy);
    goalText_->setText(state.goalText);
    goalText_->setVisible(hasGoal);

    // The content section appears once recording has moved past the goal. After an error it shows
    // only if a goal exists, so a failed goal dictation does not show an empty content section.
    const bool showContent = state.step == ComposeStep::RecordingContent || state.step == ComposeStep::Composing ||
                             state.step == ComposeStep::Preview || (state.step == ComposeStep::Error && hasGoal);
    content_->setVisible(showContent);
    contentHint_->setVisible(!quiet_);
    for (int i = 0; i < kComposeChunkLimit; ++i) {
        const ChunkRow &row = rows_[static_cast<std::size_t>(i)];
        const bool shown = i < pieces;
        row.row->setVisible(shown);
        // Hidden rows are cleared so that they keep no text from earlier pieces.
        row.text->setText(shown ? state.contentChunks.at(i) : QString());
        row.again->setEnabled(!busy);
        row.remove->setEnabled(!busy);
    }
    setTextAndName(addContent_, t(pieces == 0 ? "compose.content.dictate" : "compose.content.add"));
    // Once the pieces reach kComposeChunkLimit, the add button disappears.
    addContent_->setVisible(pieces < kComposeChunkLimit);
    addContent_->setEnabled(!busy);

    compose_->setVisible(readyToCompose(state));
    composing_->setVisible(state.step == ComposeStep::Composing);
    preview_->setVisible(state.step == ComposeStep::Preview);
    previewText_->setText(state.composedText);

    const bool failed = state.step == ComposeStep::Error;
    error_->setText(state.errorMessage);
    error_->setAccessibleName(state.errorMessage);
    error_->setVisible(failed);
    retry_->setVisible(failed);
    // The alert is sent only on the render that enters Error while the dialog is on screen.
    // shownError_ keeps later renders in the same error from announcing it again.
    if (failed && !shownError_ && isVisible()) {
        QAccessibleEvent alert(error_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    shownError_ = failed;

    QString status;
    switch (state.step) {
    case ComposeStep::RecordingGoal: status = t("compose.status.goal"); break;
    case ComposeStep::RecordingContent:
        // While a piece is being dictated, the footer says so. Otherwise it shows a plural text
        // chosen by the piece count, with {limit} filled by kComposeChunkLimit.
        status = state.contentRecordingTarget
                     ? t("compose.status.content")
                     : i18n::fillTemplate(texts_.plural(QStringLiteral("compose.status.ready"), pieces),
                                          QStringLiteral("{limit}"), QString::number(kComposeChunkLimit));
        break;
    case ComposeStep::Composing: status = t("compose.status.composing"); break;
    case ComposeStep::Preview: status = t("compose.status.preview"); break;
    case ComposeStep::Error: status = state.errorMessage; break;
    case ComposeStep::Idle: break;
    }
    footer_->setText(status);
    footer_->setVisible(!quiet_ && !status.isEmpty());
    // Refit after the visibility changes, because the panel's height follows its content.
    fitToParent();
    revealChange(state);
}

void ComposeDialog::revealChange(const ComposeState &state)
{
    const auto pieces = static_cast<int>(state.contentChunks.size());
    QWidget *target = nullptr;
    // A new step picks the widget to reveal. Preview and Error also move keyboard focus to their
    // main button.
    if (state.step != shownStep_) {
        switch (state.step) {
        case ComposeStep::Preview:
            target = preview_;
            useThis_->setFocus();
            break;
        case ComposeStep::Error:
            target = retry_;
            retry_->setFocus();
            break;
        case ComposeStep::Composing: target = composing_; break;
        // While pieces can still be added, the add button is revealed; at the limit it is the
        // compose button.
        case ComposeStep::RecordingContent: target = addContent_->isVisible() ? addContent_ : compose_; break;
        case ComposeStep::Idle:
        case ComposeStep::RecordingGoal: break;
        }
    } else if (state.step == ComposeStep::RecordingContent && pieces != shownPieces_) {
        target = compose_->isVisible() ? compose_ : addContent_;
    }
    // Updated at once rather than in the deferred call, so the next render compares against this
    // state.
    shownStep_ = state.step;
    shownPieces_ = pieces;
    // After the layout has taken in what was shown and hidden.
    if (target)
        QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(target)] {
            if (!target || !target->isVisible())
                return;
            // Laid out now, so that the scroll range already takes in what
            // was just shown.
            body_->layout()->activate();
            // When the body needs more height at its current width than it has, it is grown, so
            // the scroll range covers its whole height.
            if (const int height = body_->heightForWidth(body_->width()); height > body_->height())
                body_->resize(body_->width(), height);
            // The composed message is read from its heading down.
            if (target == preview_)
                scroll_->verticalScrollBar()->setValue(preview_->y());
            else
                scroll_->ensureWidgetVisible(target);
        });
}

void ComposeDialog::open()
{
    fitToParent();
    show();
    raise();
    close_->setFocus();
    flow_->open();
}

void ComposeDialog::closeDialog()
{
    flow_->close();
}

void ComposeDialog::fitToParent()
{
    if (!parentWidget())
        return;
    // Measured with the style sheet's fonts and margins, also before the
    // dialog was first shown.
    ensurePolished();
    setGeometry(parentWidget()->rect());
    // For example, a window 400 wide gives 400 − 32 = 368, and one 1000 wide gives 560. The width
    // is never negative.
    const int width = std::min(kPanelWidth, std::max(0, this->width() - 2 * kMargin));
    // As tall as the content, at most the window's height: the panel's own
    // parts around the scrolled body, and the body at the width it gets,
    // measured as if the scroll bar were there (a body that fits only without
    // it would bring it back by wrapping under it).
    const QMargins border = panel_->contentsMargins();
    const int inner = width - border.left() - border.right() - 2 * kPanelPadding;
    // The scroll bar's width is always subtracted. Measuring as if the bar were there avoids a
    // body that fits without it but wraps taller once it appears.
    const int bodyWidth = inner - 2 * scroll_->frameWidth() - scroll_->verticalScrollBar()->sizeHint().width();
    int bodyHeight = body_->heightForWidth(bodyWidth);
    // A negative result means the layout does not trade height for width, so the size hint's
    // height is used.
    if (bodyHeight < 0)
        bodyHeight = body_->sizeHint().height();
    const int spacing = panel_->layout()->spacing();
    int around = border.top() + border.bottom() + 2 * kPanelPadding +
                 std::max(title_->sizeHint().height(), close_->sizeHint().height()) + spacing;
    // isHidden() is used because isVisible() is false until the dialog is first shown, while
    // isHidden() reflects the footer's own setting.
    if (!footer_->isHidden())
        around += spacing + footer_->heightForWidth(inner);
    const int wanted = around + bodyHeight + 2 * scroll_->frameWidth() + 2;
    // The upper bound is at least 0, as std::clamp requires a low bound no greater than the high
    // one. A short window caps the panel, and the body then scrolls.
    const int height = std::clamp(wanted, 0, std::max(0, this->height() - 2 * kMargin));
    // Centred horizontally and placed kMargin below the top. For example, a layer 1000 wide with a
    // panel 560 wide gives x = 220.
    panel_->setGeometry((this->width() - width) / 2, kMargin, width, height);
}

bool ComposeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    // Texts that wrapped anew change the body's height once laid out.
    if ((watched == body_ || watched == panel_) && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &ComposeDialog::fitToParent);
    // Events are passed on, never consumed here.
    return QWidget::eventFilter(watched, event);
}

void ComposeDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A dark layer at alpha 110 of 255 lets the window show through dimmed.
    painter.fillRect(rect(), QColor(20, 28, 36, 110));
}

void ComposeDialog::mousePressEvent(QMouseEvent *event)
{
    // A click on the dimmed window beside the panel closes the dialog.
    if (!panel_->geometry().contains(event->position().toPoint()))
        closeDialog();
    // Accepted either way, so no click reaches the window behind the dialog.
    event->accept();
}

}  // namespace orvik::ui
