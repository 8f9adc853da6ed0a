#pragma once
// The text snippets' editor in the Words room: a spoken phrase and the text
// it expands into, the saved pairs with a remove button each. Every change
// is saved through at once and announced to the host, so the next
// dictation expands with the new list.

#include "ui/core/postprocess/text_snippets.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

class SnippetsEditor final : public QWidget {
    Q_OBJECT
public:
    explicit SnippetsEditor(SettingsHost &host, QWidget *parent = nullptr);

    const QList<TextSnippet> &snippets() const { return snippets_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void add();
    void remove(const QString &trigger);
    void validate();
    void refreshEnabled();
    void renderList();
    void showMessage(const QString &text);
    QString t(const char *key) const;

    SettingsHost &host_;
    QList<TextSnippet> snippets_;
    // The message for a trigger that is already taken, until the fields
    // change.
    QString takenTrigger_;

    QLineEdit *trigger_;
    QPlainTextEdit *expansion_;
    QLabel *message_;
    QPushButton *addButton_;
    QWidget *list_;
    QVBoxLayout *rows_;
    QLabel *empty_;
};

}  // namespace orvik::ui
