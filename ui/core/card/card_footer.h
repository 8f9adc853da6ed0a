#pragma once
// The footer of the main card: the three dictation modes as a segmented
// choice (locked while dictating) and the usage label beside it.

#include "ui/i18n/translator.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace orvik::ui {

class CardFooter : public QWidget {
    Q_OBJECT
public:
    explicit CardFooter(QWidget *parent = nullptr);

    void setContent(const QString &mode, bool locked, const QString &usageLabel, const i18n::Translator &texts);

    QWidget *modeChoice() const { return modeChoice_; }
    QPushButton *modeButton(const QString &mode) const;

Q_SIGNALS:
    void modeChosen(const QString &mode);

private:
    QWidget *modeChoice_;
    QButtonGroup *group_;
    QList<QPushButton *> modeButtons_;
    QLabel *usage_;
};

}  // namespace orvik::ui
