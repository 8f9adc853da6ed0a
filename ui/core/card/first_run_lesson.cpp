/*
 * Builds the first-run lesson once, in the constructor. It has three numbered rich-text lessons in
 * a grid, a language question with one checkable button per picker language code, and a privacy
 * note beside "Got it". setContent fills every text and marks the input language, and can run
 * again whenever the hotkey, the language or the interface language changes. Presses emit
 * languageChosen with the button's code, or dismissed for "Got it"; nothing here keeps the choice.
 */
#include "ui/core/card/first_run_lesson.h"

#include "ui/core/card/card_texts.h"
#include "ui/core/card/hint_row.h"
#include "ui/core/widgets/flow_layout.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// This dynamic property holds each language button's code; languageButton and setContent read it
// back.
const char kCodeProperty[] = "languageCode";

QString plain(const i18n::Translator &texts, const char *key)
{
    // Translations are HTML-escaped because the lesson labels are rich text, so a "<" in a
    // translation shows as a character, not markup.
    return texts.t(QString::fromLatin1(key)).toHtmlEscaped();
}

QString emphasised(const i18n::Translator &texts, const char *key)
{
    // The emphasised words are escaped first and only then wrapped in bold tags, so the tags stay
    // markup.
    return QStringLiteral("<b>") + plain(texts, key) + QStringLiteral("</b>");
}

}  // namespace

FirstRunLesson::FirstRunLesson(QWidget *parent) : QWidget(parent)
{
    auto *lessons = new QGridLayout;
    lessons->setHorizontalSpacing(10);
    lessons->setVerticalSpacing(8);
    // The numbers sit in column 0, aligned to the top so they stay by the first line when a lesson
    // wraps. Stretch on column 1 gives the lessons the spare width.
    for (int i = 0; i < 3; ++i) {
        auto *number = new QLabel(QString::number(i + 1), this);
        number->setObjectName(QStringLiteral("lessonNumber"));
        auto *lesson = new QLabel(this);
        lesson->setTextFormat(Qt::RichText);
        lesson->setWordWrap(true);
        lessons->addWidget(number, i, 0, Qt::AlignTop);
        lessons->addWidget(lesson, i, 1);
        lessons_.append(lesson);
    }
    lessons->setColumnStretch(1, 1);

    question_ = new QLabel(this);
    question_->setObjectName(QStringLiteral("sectionTitle"));
    question_->setWordWrap(true);
    help_ = new QLabel(this);
    help_->setObjectName(QStringLiteral("subdued"));
    help_->setWordWrap(true);

    // Three columns where they fit, fewer in a narrow window.
    auto *languageRows = new FlowLayout(nullptr, 6, 6);
    languageRows->setUniformCells(3);
    const QStringList codes = pickerLanguageCodes();
    // Exclusive, so pressing the marked language keeps it marked.
    group_ = new QButtonGroup(this);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        auto *button = new QPushButton(this);
        button->setProperty(kCodeProperty, codes[i]);
        button->setProperty("choice", true);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // A click checks the button at once through the exclusive group. setContent later marks
        // whichever inputLanguage the caller passes in.
        connect(button, &QPushButton::clicked, this, [this, code = codes[i]] { Q_EMIT languageChosen(code); });
        group_->addButton(button);
        languageRows->addWidget(button);
        languages_.append(button);
    }

    privacy_ = new QLabel(this);
    privacy_->setObjectName(QStringLiteral("subdued"));
    privacy_->setWordWrap(true);
    gotIt_ = new QPushButton(this);
    gotIt_->setObjectName(QStringLiteral("gotIt"));
    gotIt_->setCursor(Qt::PointingHandCursor);
    auto *closing = new FlowLayout(nullptr, 12, 8);
    closing->addWidget(privacy_, 1);
    closing->addWidget(gotIt_, 0, Qt::AlignTrailing);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(lessons);
    layout->addSpacing(6);
    layout->addWidget(question_);
    layout->addWidget(help_);
    layout->addLayout(languageRows);
    layout->addSpacing(4);
    layout->addLayout(closing);

    connect(gotIt_, &QPushButton::clicked, this, &FirstRunLesson::dismissed);
}

// This is a linear search by the stored code. It returns null for a code that isn't among
// pickerLanguageCodes.
QPushButton *FirstRunLesson::languageButton(const QString &code) const
{
    for (QPushButton *button : languages_) {
        if (button->property(kCodeProperty).toString() == code)
            return button;
    }
    return nullptr;
}

void FirstRunLesson::setContent(const QString &hotkeyText, const QString &inputLanguage, const i18n::Translator &texts)
{
    // One sentence per lesson; the emphasised words are set into it, so the
    // word order is the translation's.
    lessons_[0]->setText(
        i18n::fillTemplate(plain(texts, "slip.onboarding.lesson_apps"),
                           {{QStringLiteral("{hotkey}"), keyCapHtml(hotkeyText)},
                            {QStringLiteral("{any_app}"), emphasised(texts, "slip.onboarding.any_app")}}));
    // The placeholders are filled after the template is escaped, so the inserted bold and key-cap
    // HTML survive as markup.
    lessons_[1]->setText(i18n::fillTemplate(plain(texts, "slip.onboarding.lesson_speak"),
                                            QStringLiteral("{mix_languages}"),
                                            emphasised(texts, "slip.onboarding.mix_languages")));
    lessons_[2]->setText(i18n::fillTemplate(plain(texts, "slip.onboarding.lesson_lands"),
                                            QStringLiteral("{where_typing}"),
                                            emphasised(texts, "slip.onboarding.where_typing")));
    question_->setText(texts.t(QStringLiteral("slip.onboarding.language_question")));
    help_->setText(texts.t(QStringLiteral("slip.onboarding.language_help")));
    // Exclusivity is lifted while the marks are set. An exclusive group refuses to uncheck its
    // checked button, so an input language matching no button (such as "auto") would otherwise
    // keep the old mark.
    group_->setExclusive(false);
    for (QPushButton *button : languages_) {
        const QString code = button->property(kCodeProperty).toString();
        button->setText(languageOwnName(code, texts));
        button->setChecked(code == inputLanguage);
    }
    // Exclusivity is restored so that pressing the marked language can't uncheck it.
    group_->setExclusive(true);
    privacy_->setText(texts.t(QStringLiteral("slip.privacy.audio_never_stored")));
    gotIt_->setText(texts.t(QStringLiteral("slip.action.got_it")));
}

}  // namespace orvik::ui
