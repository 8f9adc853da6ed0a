#pragma once
// The content of the preview window: the finished dictation with Paste, Copy
// and Dismiss. It learns the text from "orvik:preview-text" and, for a text
// sent before it was built, from orvik_take_preview_text.

#include "bridge/bridge.h"
#include "ui/i18n/translator.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace orvik::ui {

class PreviewView : public QWidget {
    Q_OBJECT
public:
    using ClipboardWriter = std::function<bool(const QString &)>;

    // `query` is the window's view query; its `previewText` parameter, when
    // present and not empty, is shown and nothing is asked of the native
    // layer. `bridge` may be null (no native layer).
    PreviewView(bridge::Bridge *bridge, const QString &query, QWidget *parent = nullptr);
    // The same in the interface language of `texts`.
    PreviewView(bridge::Bridge *bridge, const QString &query, i18n::Translator texts, QWidget *parent = nullptr);
    ~PreviewView() override;

    void setClipboardWriter(ClipboardWriter writer) { writeClipboard_ = std::move(writer); }

    const std::optional<QString> &text() const { return text_; }
    const std::optional<QString> &status() const { return status_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString text(const char *key) const;
    void showText(const QString &text);
    void setStatus(std::optional<QString> status);
    void render();
    void paste();
    void copy();
    void hideWindow();

    bridge::Bridge *bridge_;
    bridge::ListenerId listener_ = 0;
    i18n::Translator texts_;
    std::optional<QString> text_;
    std::optional<QString> status_;
    ClipboardWriter writeClipboard_;

    QLabel *body_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *statusLine_ = nullptr;
    QPushButton *pasteButton_ = nullptr;
    QPushButton *copyButton_ = nullptr;
};

}  // namespace orvik::ui
