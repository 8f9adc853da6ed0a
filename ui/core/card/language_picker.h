#pragma once
// The spoken-language picker of the main card: a button showing "Auto" or
// the language's own name, opening a list of the languages with a tick at
// the current one and a link to the language settings.
//
// Keyboard: Down, Enter or Space on the button opens the list with focus on
// the current language; in the list Down and Up move with wrap-around, Home
// and End go to the ends, Escape closes and gives focus back to the button,
// Tab closes. A press outside closes it.

#include "ui/i18n/translator.h"

#include <QFrame>
#include <QList>
#include <QPushButton>

namespace orvik::ui {

class LanguageMenu;

class LanguagePicker : public QPushButton {
    Q_OBJECT
public:
    explicit LanguagePicker(QWidget *parent = nullptr);
    ~LanguagePicker() override;

    void setLanguage(const QString &code, const i18n::Translator &texts);
    const QString &language() const { return code_; }

    bool isOpen() const;
    void open();
    void close();

    // The open list, for focus checks; null while closed.
    LanguageMenu *menu() const { return menu_; }

Q_SIGNALS:
    void languageChosen(const QString &code);
    void languageSettingsRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString code_;
    i18n::Translator texts_;
    LanguageMenu *menu_ = nullptr;
};

class LanguageMenu : public QFrame {
    Q_OBJECT
public:
    LanguageMenu(const QString &current, const i18n::Translator &texts, QWidget *parent);

    // The language button that has the focus, or the empty text.
    QString focusedLanguage() const;
    void focusLanguage(const QString &code);

Q_SIGNALS:
    void chosen(const QString &code);
    void settingsRequested();
    void closedByEscape();
    void hidden();  // however it closed

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void moveFocus(int index);

    QList<QPushButton *> options_;
    QPushButton *settingsLink_ = nullptr;
};

}  // namespace orvik::ui
