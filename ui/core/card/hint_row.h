#pragma once
// The hint row of the main card: "Press <hotkey> in any app", an optional
// "Start dictating" control, and below it the first warning of the last
// dictation, the notice, and the hotkey registration problem with its
// "Change hotkey" button.

#include "ui/i18n/translator.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvik::ui {

struct HintRowContent {
    QString hotkeyText;  // display form
    enum class Start { None, Ordinary, Prominent } start = Start::None;
    QString warning;
    QString notice;
    bool hotkeyRegistrationFailed = false;
};

class HintRow : public QWidget {
    Q_OBJECT
public:
    explicit HintRow(QWidget *parent = nullptr);

    void setContent(const HintRowContent &content, const i18n::Translator &texts);

    QPushButton *startButton() const { return start_; }
    QPushButton *changeHotkeyButton() const { return changeHotkey_; }

Q_SIGNALS:
    void startRequested();
    void changeHotkeyRequested();

private:
    QLabel *press_;
    QPushButton *start_;
    QLabel *warning_;
    QLabel *notice_;
    QWidget *hotkeyProblem_;
    QLabel *hotkeyProblemText_;
    QPushButton *changeHotkey_;
};

// "Press <hotkey> in any app", with the hotkey set off as a key.
QString pressHint(const QString &hotkeyText, const i18n::Translator &texts);

// The hotkey set off as a key inside rich text.
QString keyCapHtml(const QString &hotkeyText);

}  // namespace orvik::ui
