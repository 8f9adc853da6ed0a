#pragma once
// The keyboard-shortcuts dialog: the dictation hotkey and the window's own
// keys, over a dimmed backdrop that covers the window it opens on. It
// closes with its close button, Escape or a click on the backdrop.

#include "ui/i18n/translator.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;

namespace orvik::ui {

struct Shortcut {
    QString description;
    QStringList keys;  // one chip each, "+" between them
};

struct ShortcutGroup {
    QString title;
    QList<Shortcut> shortcuts;
};

// The groups the dialog lists; `hotkey` is the dictation hotkey as stored.
QList<ShortcutGroup> keyboardShortcuts(const QString &hotkey, const i18n::Translator &texts);

class ShortcutsDialog final : public QWidget {
    Q_OBJECT
public:
    // Covers `window` until closed, and deletes itself then.
    ShortcutsDialog(const QString &hotkey, const i18n::Translator &texts, QWidget *window);

    // The panel inside the backdrop.
    QFrame *panel() const { return panel_; }

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void dismiss();

    QFrame *panel_;
};

}  // namespace orvik::ui
