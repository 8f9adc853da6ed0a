#pragma once
// The "Earlier" section under the main card: up to three recent dictations
// from History, or, with History off, the note that dictations stay on this
// PC with a button to turn History on.

#include "ui/core/card/dictation_card_state.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

class EarlierSection : public QFrame {
    Q_OBJECT
public:
    explicit EarlierSection(QWidget *parent = nullptr);

    void setContent(const EarlierList &list, const QDateTime &now, const i18n::Translator &texts);

    const QList<QPushButton *> &itemButtons() const { return itemButtons_; }
    QPushButton *openHistoryButton() const { return openHistory_; }
    QPushButton *turnOnHistoryButton() const { return turnOn_; }

Q_SIGNALS:
    void itemChosen(const QString &id);
    void openHistoryRequested();
    void turnOnHistoryRequested();

private:
    QLabel *title_;
    QPushButton *openHistory_;
    QWidget *historyOff_;
    QLabel *offText_;
    QPushButton *turnOn_;
    QVBoxLayout *itemsLayout_;
    QList<QPushButton *> itemButtons_;
    QStringList shownItems_;  // what the item buttons show, to keep them (and focus) when unchanged
};

}  // namespace orvik::ui
