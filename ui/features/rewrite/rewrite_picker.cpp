/*
 * Builds the rewrite picker dialog and keeps it in step with a SelectionRewrite. The constructor
 * lays out a title row, a preview of the selection, an optional caption, a wrapping row of option
 * buttons, a busy line, an error line and a result box with a copy button. It then connects the
 * flow's opened, changed and closed signals to present, render and hide. present retranslates,
 * rebuilds the buttons from the flow's current options, renders and sizes the window over its
 * owner. Afterwards render only updates texts, visibility and checked state on each change.
 * Closing by the user goes through reject, which also closes the flow.
 */
#include "ui/features/rewrite/rewrite_picker.h"

#include "ui/core/service/error_text.h"
#include "ui/core/widgets/alert_label.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/rewrite/rewrite_presets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvik::ui {

RewritePicker::RewritePicker(SelectionRewrite &flow, const i18n::Translator &texts,
                             std::function<bool(const QString &)> copy, QWidget *parent)
    : QDialog(parent), flow_(flow), texts_(texts), copy_(std::move(copy))
{
    setObjectName(QStringLiteral("rewritePicker"));
    // Not modal: the rest of the application keeps taking input while the picker shows.
    setModal(false);
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    auto *close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("closePicker"));
    close_ = close;
    close->setFlat(true);
    close->setAutoDefault(false);
    top->addWidget(title_, 1);
    top->addWidget(close);
    column->addLayout(top);
    // The × goes through the overridden reject, so it closes the flow as well as the window.
    connect(close, &QPushButton::clicked, this, &RewritePicker::reject);

    // The user's own text, in its own direction.
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("selectionPreview"));
    preview_->setWordWrap(true);
    // Plain text, so markup-like characters in the selection show literally.
    preview_->setTextFormat(Qt::PlainText);
    column->addWidget(preview_);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("suggestionCaption"));
    setStyleProperty(caption_, "subdued", true);
    column->addWidget(caption_);

    optionsBox_ = new QWidget(this);
    // The FlowLayout becomes optionsBox_'s layout through its parent argument. The buttons wrap to
    // the dialog's width, which is why fitHeight asks for height-for-width.
    new FlowLayout(optionsBox_, 6, 6);
    optionsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(optionsBox_);

    busy_ = new QLabel(this);
    busy_->setObjectName(QStringLiteral("rewriteBusy"));
    column->addWidget(busy_);
    error_ = makeMessageLabel(QStringLiteral("rewriteError"), MessageTone::Failure, this);
    column->addWidget(error_);

    resultBox_ = new QWidget(this);
    auto *result = new QVBoxLayout(resultBox_);
    result->setContentsMargins(0, 0, 0, 0);
    resultHeading_ = new QLabel(resultBox_);
    resultHeading_->setFont(bold);
    resultText_ = new QLabel(resultBox_);
    resultText_->setObjectName(QStringLiteral("rewrittenText"));
    resultText_->setWordWrap(true);
    resultText_->setTextFormat(Qt::PlainText);
    resultText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *copyButton = new QPushButton(resultBox_);
    copyButton->setObjectName(QStringLiteral("copyRewrite"));
    copyButton->setAutoDefault(false);
    copyButton_ = copyButton;
    result->addWidget(resultHeading_);
    result->addWidget(resultText_);
    result->addWidget(copyButton, 0, Qt::AlignLeading);
    column->addWidget(resultBox_);
    // The copy uses whatever result the flow holds at click time; with no result, the click does
    // nothing.
    connect(copyButton, &QPushButton::clicked, this, [this] {
        if (flow_.result())
            copy_(*flow_.result());
    });

    connect(&flow_, &SelectionRewrite::opened, this, &RewritePicker::present);
    connect(&flow_, &SelectionRewrite::changed, this, &RewritePicker::render);
    // When the flow closes, for example after a successful paste, the window only hides. reject is
    // not involved, so the flow is not closed a second time.
    connect(&flow_, &SelectionRewrite::closed, this, &QDialog::hide);
    retranslate();
    render();
}

void RewritePicker::retranslate()
{
    const auto t = [this](const char *key) { return texts_.t(QString::fromLatin1(key)); };
    setWindowTitle(t("rewrite.title"));
    setAccessibleName(t("rewrite.picker"));
    // The layout direction follows the interface language, so a right-to-left language mirrors the
    // whole picker.
    setLayoutDirection(texts_.layoutDirection());
    title_->setText(t("rewrite.title"));
    close_->setAccessibleName(t("rewrite.close"));
    close_->setToolTip(t("rewrite.close"));
    busy_->setText(t("rewrite.busy"));
    resultHeading_->setText(t("rewrite.result"));
    copyButton_->setText(t("rewrite.copy"));
    copyButton_->setAccessibleName(t("rewrite.copy"));
}

void RewritePicker::present()
{
    retranslate();  // the interface language may have changed since
    rebuildOptions();
    render();
    // The owner is the parent's top-level window; the picker is sized and centred against it only
    // while that window is visible.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool overOwner = owner && owner->isVisible();
    // Over a visible owner, the width is the owner's width less 24 but at least 300: an owner of
    // 1000 gives 976, one of 250 gives 300. With no visible owner, the width is 380.
    setFixedWidth(overOwner ? std::max(300, owner->width() - 24) : 380);
    // The height is fitted only after the width is fixed, because the wrapped options need the
    // final width.
    fitHeight();
    // Subtracting the dialog's own centre from the owner's centre puts the two centres on top of
    // each other.
    if (overOwner)
        move(owner->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void RewritePicker::rebuildOptions()
{
    // The old buttons are deleted first, since each capture may bring a different order with a
    // different suggested option.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const RewriteOption &option : flow_.options()) {
        // The options are the presets: shown by their id in the interface language.
        const QString label = rewritePresetLabel(option.id, texts_);
        const QString description = rewritePresetDescription(option.id, texts_);
        auto *button = new QPushButton(label, optionsBox_);
        // The suggested option's accessible name fills the rewrite.suggested template with the
        // label, because the visible text only adds a star.
        button->setAccessibleName(option.suggested ? i18n::fillTemplate(texts_.t(QStringLiteral("rewrite.suggested")),
                                                                        QStringLiteral("{label}"), label)
                                                   : label);
        button->setAccessibleDescription(description);
        button->setToolTip(description);
        button->setCheckable(true);
        button->setAutoDefault(false);
        // The id is stored on the button so that render can tell which button to check.
        button->setProperty("presetId", option.id);
        if (option.suggested) {
            button->setText(QStringLiteral("★ ") + label);
            setStyleProperty(button, "primary", true);
        }
        optionsBox_->layout()->addWidget(button);
        buttons_.append(button);
        // Clicks while the flow is busy are refused by pick as well as by the disabled button.
        connect(button, &QPushButton::clicked, this, [this, id = option.id] { flow_.pick(id); });
    }
}

void RewritePicker::render()
{
    // The preview is shortened by selectionPreview and set in curly quotes.
    preview_->setText(QStringLiteral("“%1”").arg(selectionPreview(flow_.selection())));
    // The caption is translated from English under the rewrite.because key and shows only when the
    // flow has one.
    caption_->setText(texts_.fromEnglish(flow_.caption().value_or(QString()), {QStringLiteral("rewrite.because")}));
    caption_->setVisible(flow_.caption().has_value());
    for (QPushButton *button : std::as_const(buttons_)) {
        button->setEnabled(!flow_.busy());
        button->setChecked(button->property("presetId").toString() == flow_.picked());
    }
    busy_->setVisible(flow_.busy());
    const QString error = flow_.error()
                              ? i18n::fillTemplate(texts_.t(QStringLiteral("rewrite.error")), QStringLiteral("{error}"),
                                                   shownMessage(*flow_.error(), texts_))
                              : QString();
    // The label is touched only when its text or its shown state would differ from what it already
    // has.
    if (error != error_->text() || error_->isHidden() != error.isEmpty())
        setMessage(error_, error);
    // After a successful rewrite, busy stays set during the paste, so the result appears only once
    // the paste has finished or failed.
    resultBox_->setVisible(flow_.result().has_value() && !flow_.busy());
    resultText_->setText(flow_.result().value_or(QString()));
    fitHeight();
}

void RewritePicker::fitHeight()
{
    // The options wrap to the width: a window's height does not follow its
    // content's height for a given width by itself.
    layout()->activate();
    // Wrapping layouts report a height for the current width; otherwise the size hint gives it.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    // The height never goes below the layout's minimum.
    setFixedHeight(std::max(height, layout()->totalMinimumSize().height()));
}

void RewritePicker::reject()
{
    // The dialog hides first; the flow's closed signal then hides a window that is already hidden.
    QDialog::reject();
    flow_.close();
}

}  // namespace orvik::ui
