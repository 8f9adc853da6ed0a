/*
 * Lays out the hint row and renders the hotkey as a key inside rich text. The constructor builds
 * the widgets once. setContent, called again on each change, sets every text and shows only the
 * parts the content asks for. The start and change-hotkey buttons are forwarded as startRequested
 * and changeHotkeyRequested. keyCapHtml is shared with the first-run lessons and the
 * hotkey-problem line.
 */
#include "ui/core/card/hint_row.h"

#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {

// The hotkey text is escaped so a key name such as "<" can't become markup. Non-breaking spaces
// pad it inside the isolate so the key keeps its padding.
QString keyCapHtml(const QString &hotkeyText)
{
    // The hotkey is a left-to-right isolate: it reads left to right inside a
    // Hebrew sentence and leaves the sentence's own direction alone, also
    // when the sentence starts with it.
    return QStringLiteral("<span style=\"background-color:#EEF1F4; color:#1B2430; font-weight:600;\">&#x2066;&nbsp;") +
           hotkeyText.toHtmlEscaped() + QStringLiteral("&nbsp;&#x2069;</span>");
}

QString pressHint(const QString &hotkeyText, const i18n::Translator &texts)
{
    // The translation is escaped before the key-cap HTML goes in, so the inserted markup survives
    // and the translation itself can't add any.
    return i18n::fillTemplate(texts.t(QStringLiteral("slip.hint.press_line")).toHtmlEscaped(),
                              QStringLiteral("{hotkey}"), keyCapHtml(hotkeyText));
}

HintRow::HintRow(QWidget *parent) : QWidget(parent)
{
    press_ = new QLabel(this);
    press_->setObjectName(QStringLiteral("subdued"));
    press_->setTextFormat(Qt::RichText);
    press_->setWordWrap(true);
    start_ = new QPushButton(this);
    start_->setObjectName(QStringLiteral("startDictating"));
    start_->setCursor(Qt::PointingHandCursor);
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    warning_->setWordWrap(true);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    hotkeyProblem_ = new QWidget(this);
    hotkeyProblemText_ = new QLabel(hotkeyProblem_);
    hotkeyProblemText_->setObjectName(QStringLiteral("hotkeyProblem"));
    hotkeyProblemText_->setTextFormat(Qt::RichText);
    hotkeyProblemText_->setWordWrap(true);
    changeHotkey_ = new QPushButton(hotkeyProblem_);
    changeHotkey_->setObjectName(QStringLiteral("changeHotkey"));
    changeHotkey_->setProperty("link", true);
    auto *problemLayout = new FlowLayout(hotkeyProblem_, 6, 2);
    problemLayout->addWidget(hotkeyProblemText_);
    problemLayout->addWidget(changeHotkey_);

    // The start control sits beside the hint while both fit, else under it.
    auto *first = new FlowLayout(nullptr, 12, 8);
    first->addWidget(press_, 1);
    first->addWidget(start_, 0, Qt::AlignTrailing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(first);
    layout->addWidget(warning_);
    layout->addWidget(notice_);
    layout->addWidget(hotkeyProblem_);

    connect(start_, &QPushButton::clicked, this, &HintRow::startRequested);
    connect(changeHotkey_, &QPushButton::clicked, this, &HintRow::changeHotkeyRequested);
}

void HintRow::setContent(const HintRowContent &content, const i18n::Translator &texts)
{
    press_->setText(pressHint(content.hotkeyText, texts));
    start_->setText(texts.t(QStringLiteral("slip.action.start_dictating")));
    start_->setVisible(content.start != HintRowContent::Start::None);
    // Ordinary and Prominent both show the button, but only Prominent sets the primary and
    // prominent style properties; both are passed false otherwise.
    const bool prominent = content.start == HintRowContent::Start::Prominent;
    setStyleProperty(start_, "primary", prominent);
    setStyleProperty(start_, "prominent", prominent);

    warning_->setText(content.warning);
    // A warning or notice that is empty or only whitespace hides its label.
    warning_->setVisible(!content.warning.trimmed().isEmpty());
    notice_->setText(content.notice);
    notice_->setVisible(!content.notice.trimmed().isEmpty());

    hotkeyProblem_->setVisible(content.hotkeyRegistrationFailed);
    // The problem line's text is refreshed even while it is hidden, so it is already current when
    // a failure shows it.
    hotkeyProblemText_->setText(
        i18n::fillTemplate(texts.t(QStringLiteral("slip.hotkey.couldnt_register_line")).toHtmlEscaped(),
                           QStringLiteral("{hotkey}"), keyCapHtml(content.hotkeyText)));
    changeHotkey_->setText(texts.t(QStringLiteral("slip.action.change_hotkey")));
}

}  // namespace orvik::ui
