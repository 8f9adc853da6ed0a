/*
 * Shows a dictated text in a frameless preview window with Dismiss, Copy and Paste buttons. The
 * text comes either from the `previewText` query parameter or from the native bridge, through a
 * push event plus a one-time pull of any pending text. The view's state is an optional text and an
 * optional status, and each change ends in render, which sets the body, the status line and the
 * buttons. Hiding and pasting are bridge calls. Without a bridge the window cannot hide itself,
 * and a paste fails at once.
 */
#include "ui/core/overlays/preview_view.h"

#include "bridge/event_table.h"
#include "ui/core/base/clipboard_writer.h"
#include "ui/core/service/bridge_call.h"
#include "ui/core/widgets/view_style.h"
#include "ui/core/widgets/window_drag.h"
#include "ui/i18n/locale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

QString queryParameter(const QString &query, const QString &name)
{
    // A missing parameter and an empty one both give an empty string, and escapes are fully
    // decoded.
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

QPushButton *makeButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

PreviewView::PreviewView(bridge::Bridge *bridge, const QString &query, QWidget *parent)
    : PreviewView(bridge, query, i18n::Translator(QStringLiteral("en")), parent)
{
}

PreviewView::PreviewView(bridge::Bridge *bridge, const QString &query, i18n::Translator texts, QWidget *parent)
    : QWidget(parent), bridge_(bridge), texts_(std::move(texts)), writeClipboard_(writeClipboardText)
{
    setObjectName(QStringLiteral("previewView"));
    setLayoutDirection(texts_.layoutDirection());
    setAccessibleName(text("preview.aria"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(viewStyleSheet());

    // Title bar: names the window and drags it (the window has no frame).
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("previewTitleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    new WindowDrag(titleBar);
    auto *title = new QLabel(text("preview.title"), titleBar);
    title->setObjectName(QStringLiteral("previewTitle"));
    auto *close = makeButton(QStringLiteral("✕"), QStringLiteral("previewClose"), titleBar);
    close->setAccessibleName(text("preview.dismiss_name"));
    close->setToolTip(text("preview.dismiss_name"));
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(14, 6, 6, 6);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    titleLayout->addWidget(close);

    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("previewBody"));
    body_->setWordWrap(true);
    body_->setTextFormat(Qt::PlainText);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("previewScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(body_);

    auto *keyCap = new QLabel(QStringLiteral("Esc"), this);
    keyCap->setObjectName(QStringLiteral("keyCap"));
    auto *keyHint = new QLabel(text("preview.dismiss_hint"), this);
    keyHint->setObjectName(QStringLiteral("subdued"));
    auto *dismiss = makeButton(text("preview.dismiss"), QStringLiteral("previewDismiss"), this);
    copyButton_ = makeButton(text("preview.copy"), QStringLiteral("previewCopy"), this);
    pasteButton_ = makeButton(text("preview.paste"), QStringLiteral("previewPaste"), this);
    pasteButton_->setProperty("primary", true);
    // As the default button, Paste responds to Enter where the focused widget does not take that
    // key itself.
    pasteButton_->setDefault(true);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(keyCap);
    actions->addWidget(keyHint);
    actions->addStretch();
    actions->addWidget(dismiss);
    actions->addWidget(copyButton_);
    actions->addWidget(pasteButton_);

    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("previewStatus"));
    statusLine_->setWordWrap(true);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 8, 16, 14);
    content->setSpacing(10);
    content->addWidget(scroll_, 1);
    content->addLayout(actions);
    content->addWidget(statusLine_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addLayout(content, 1);

    connect(close, &QPushButton::clicked, this, &PreviewView::hideWindow);
    connect(dismiss, &QPushButton::clicked, this, &PreviewView::hideWindow);
    connect(copyButton_, &QPushButton::clicked, this, &PreviewView::copy);
    connect(pasteButton_, &QPushButton::clicked, this, &PreviewView::paste);

    // A text from the query takes priority: the view then neither listens on the bridge nor asks
    // for a pending text.
    const QString given = queryParameter(query, QStringLiteral("previewText"));
    if (!given.isEmpty()) {
        text_ = given;
        render();
        return;
    }
    // The waiting placeholder shows until the bridge answers.
    render();
    if (!bridge_)
        return;
    // Listening starts before the pull, so a text sent while the pull is still in flight is also
    // received.
    listener_ = bridge_->listen(QString::fromLatin1(bridge::events::kPreviewText), [this](const QJsonValue &payload) {
        if (payload.isString())
            showText(payload.toString());
    });
    // Picks up a text that was sent before this view existed.
    invoke(*bridge_, QStringLiteral("orvik_take_preview_text"), {}, this, [this](bridge::Result result) {
        if (!result) {
            // With no text yet, render shows this failure in the body itself.
            setStatus(text("preview.connect_failed"));
            return;
        }
        // An empty pending text is ignored, and the placeholder stays.
        if (result->isString() && !result->toString().isEmpty())
            showText(result->toString());
    });
}

QString PreviewView::text(const char *key) const
{
    return texts_.t(QString::fromLatin1(key));
}

PreviewView::~PreviewView()
{
    // Only a registered listener is removed. Views built from a query or without a bridge never
    // registered one.
    if (bridge_ && listener_)
        bridge_->unlisten(listener_);
}

void PreviewView::showText(const QString &text)
{
    text_ = text;
    // A new text clears any earlier "copied" or "paste failed" status.
    status_.reset();
    render();
}

void PreviewView::setStatus(std::optional<QString> status)
{
    status_ = std::move(status);
    render();
}

// Without text, the status (if any) replaces the placeholder in the body. With text, the status
// moves to the separate status line. Copy and Paste are enabled only while there is a non-empty
// text.
void PreviewView::render()
{
    const bool hasText = text_.has_value() && !text_->isEmpty();
    if (hasText) {
        body_->setText(*text_);
        setStyleProperty(body_, "subdued", false);
        // The transcript reads in its own direction, whatever the window's.
        body_->setLayoutDirection(i18n::textDirection(*text_));
    } else {
        body_->setText(status_.value_or(text("preview.waiting")));
        setStyleProperty(body_, "subdued", true);
        body_->setLayoutDirection(texts_.layoutDirection());
    }
    statusLine_->setVisible(hasText && status_.has_value());
    statusLine_->setText(status_.value_or(QString()));
    pasteButton_->setEnabled(hasText);
    copyButton_->setEnabled(hasText);
}

void PreviewView::paste()
{
    if (!text_ || text_->isEmpty())
        return;
    // When there is no bridge, this status is replaced by the failure straight away.
    setStatus(text("preview.pasting"));
    if (!bridge_) {
        setStatus(text("preview.paste_failed"));
        return;
    }
    // This window has the keyboard focus: it steps aside first so that the
    // paste lands in the application the user was working in.
    invokeAndForget(*bridge_, QStringLiteral("orvik_hide_preview_window"));
    QJsonObject args;
    args.insert(QStringLiteral("text"), *text_);
    invoke(*bridge_, QStringLiteral("paste_into_active_window"), args, this, [this](bridge::Result result) {
        if (!result) {
            setStatus(text("preview.paste_failed"));
            // Back on screen, so the failure and the Copy button are seen.
            window()->show();
            return;
        }
        // On success the window is hidden again through the bridge.
        hideWindow();
    });
}

void PreviewView::copy()
{
    if (!text_ || text_->isEmpty())
        return;
    // A failed write leaves the window open with the failure status, so Paste is still available.
    if (!writeClipboard_(*text_)) {
        setStatus(text("preview.copy_failed"));
        return;
    }
    setStatus(text("preview.copied"));
    hideWindow();
}

void PreviewView::hideWindow()
{
    // Without a bridge this does nothing, so the close buttons and Escape cannot hide the window.
    if (bridge_)
        invokeAndForget(*bridge_, QStringLiteral("orvik_hide_preview_window"));
}

void PreviewView::showEvent(QShowEvent *event)
{
    // The filter goes on the hosting window only when this view is not itself the top-level
    // window.
    QWidget::showEvent(event);
    // Keys reach the hosting window itself while nothing in it has the
    // focus; Escape must dismiss from there too.
    if (window() != this)
        window()->installEventFilter(this);
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    // Only Escape on the hosting window is consumed; every other event goes on to the default
    // handling.
    if (watched == window() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hideWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewView::keyPressEvent(QKeyEvent *event)
{
    // This covers Escape when it reaches this view directly, rather than the hosting window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hideWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace orvik::ui
