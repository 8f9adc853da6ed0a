#pragma once
// The first-run content of the main card: three short lessons, the choice
// of the language spoken most, the privacy promise and "Got it".

#include "ui/i18n/translator.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace orvik::ui {

class FirstRunLesson : public QWidget {
    Q_OBJECT
public:
    explicit FirstRunLesson(QWidget *parent = nullptr);

    void setContent(const QString &hotkeyText, const QString &inputLanguage, const i18n::Translator &texts);

    QPushButton *languageButton(const QString &code) const;
    QPushButton *gotItButton() const { return gotIt_; }

Q_SIGNALS:
    void languageChosen(const QString &code);
    void dismissed();

private:
    QList<QLabel *> lessons_;
    QLabel *question_;
    QLabel *help_;
    QButtonGroup *group_;
    QList<QPushButton *> languages_;
    QLabel *privacy_;
    QPushButton *gotIt_;
};

}  // namespace orvik::ui
