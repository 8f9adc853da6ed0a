#pragma once
// The picker of rewrites for selected text: a small window of the main
// window, drawn from SelectionRewrite's state. It takes the keyboard when it
// opens, so that the options can be reached with Tab; the native paste gives
// the application the selection came from its focus back before it pastes.

#include "ui/features/rewrite/selection_rewrite.h"
#include "ui/i18n/translator.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

class RewritePicker final : public QDialog {
    Q_OBJECT
public:
    // `copy` writes a text to the clipboard and tells whether it could;
    // `texts` outlives the picker (the window's own translator).
    RewritePicker(SelectionRewrite &flow, const i18n::Translator &texts, std::function<bool(const QString &)> copy,
                  QWidget *parent);

    // The option buttons in the order shown.
    const QList<QPushButton *> &optionButtons() const { return buttons_; }

    // Escape, "×" or the window closed: the picker closes, the clipboard
    // left as the capture left it.
    void reject() override;

private:
    void retranslate();
    void rebuildOptions();
    void render();
    void present();
    void fitHeight();

    SelectionRewrite &flow_;
    const i18n::Translator &texts_;
    std::function<bool(const QString &)> copy_;
    QLabel *title_;
    QPushButton *close_;
    QLabel *resultHeading_;
    QPushButton *copyButton_;
    QLabel *preview_;
    QLabel *caption_;
    QWidget *optionsBox_;
    QList<QPushButton *> buttons_;
    QLabel *busy_;
    QLabel *error_;
    QWidget *resultBox_;
    QLabel *resultText_;
};

}  // namespace orvik::ui
