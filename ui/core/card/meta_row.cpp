/*
 * Builds the card's meta line from four pieces in a flow layout: the text before the language, the
 * language picker, a plain language label and the text after it. setContent fills them and shows
 * either the picker (idle) or the plain label (dictating), never both. text() reads the visible
 * pieces back as one string. The picker's two signals are passed on unchanged as the row's own.
 */
#include "ui/core/card/meta_row.h"

#include "ui/core/card/card_texts.h"
#include "ui/core/card/language_picker.h"
#include "ui/core/widgets/flow_layout.h"

#include <QLabel>

namespace orvik::ui {

MetaRow::MetaRow(QWidget *parent) : QWidget(parent)
{
    before_ = new QLabel(this);
    before_->setObjectName(QStringLiteral("metaText"));
    picker_ = new LanguagePicker(this);
    plainLanguage_ = new QLabel(this);
    plainLanguage_->setObjectName(QStringLiteral("metaText"));
    after_ = new QLabel(this);
    after_->setObjectName(QStringLiteral("metaText"));
    // Breaks onto a second line when the line is too long for the card.
    auto *layout = new FlowLayout(this, 0, 2);
    layout->addWidget(before_);
    layout->addWidget(picker_);
    layout->addWidget(plainLanguage_);
    layout->addWidget(after_);

    connect(picker_, &LanguagePicker::languageChosen, this, &MetaRow::languageChosen);
    connect(picker_, &LanguagePicker::languageSettingsRequested, this, &MetaRow::languageSettingsRequested);
}

void MetaRow::setContent(const MetaRowContent &content, const i18n::Translator &texts)
{
    // Only the before and after parts of the line are taken from metaLine; the language itself
    // comes from the picker or the plain label.
    const MetaLine line = metaLine(content.mode, content.outputLanguage, content.timeAgo, texts);
    // Blanks at the ends of a label would be lost: keep them as no-break spaces.
    before_->setText(QString(line.before).replace(QLatin1Char(' '), QChar(0x00A0)));
    after_->setText(QString(line.after).replace(QLatin1Char(' '), QChar(0x00A0)));
    after_->setVisible(!line.after.isEmpty());
    // The picker is both disabled and hidden while dictating, so it cannot take focus or clicks
    // then.
    picker_->setEnabled(!content.dictating);
    picker_->setLanguage(content.inputLanguage, texts);
    picker_->setVisible(!content.dictating);
    plainLanguage_->setText(spokenLanguagePlain(content.inputLanguage, texts));
    plainLanguage_->setVisible(content.dictating);
}

QString MetaRow::text() const
{
    // isVisibleTo(this) judges each piece relative to the row, so the result is the same whether
    // or not the row itself is on screen yet; the picker's " ▾" marker is stripped so only the
    // language name is read.
    const QString language =
        plainLanguage_->isVisibleTo(this) ? plainLanguage_->text() : picker_->text().remove(QStringLiteral(" ▾"));
    // The no-break spaces put in by setContent become ordinary spaces again, so the read line
    // matches the text metaLine produced.
    return QString(before_->text() + language + (after_->isVisibleTo(this) ? after_->text() : QString()))
        .replace(QChar(0x00A0), QLatin1Char(' '));
}

}  // namespace orvik::ui
