#pragma once
// Compose's dialog: a panel over the main window, dimming and blocking the
// window behind it, drawn from ComposeFlow's state. A click beside the panel,
// the "×" button or Escape (passed on by the window) closes it.

#include "ui/features/compose/compose_flow.h"
#include "ui/i18n/translator.h"

#include <QFrame>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QScrollArea;

namespace orvik::ui {

class ComposeDialog final : public QWidget {
    Q_OBJECT
public:
    ComposeDialog(ComposeOperations operations, const i18n::Translator &texts, QWidget *parent);

    ComposeFlow &flow() { return *flow_; }
    QWidget *panel() const { return panel_; }

    void setTranslator(const i18n::Translator &texts);
    // Quiet mode hides the hints and the footer.
    void setQuietMode(bool quiet);

    // Shows the dialog over its parent and starts listening for the goal.
    void open();
    // Cancels what runs and closes, as the "×" button does.
    void closeDialog();

Q_SIGNALS:
    // The dialog has closed; its owner may delete it.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ChunkRow {
        QWidget *row;
        QLabel *number;
        QLabel *text;
        QPushButton *again;
        QPushButton *remove;
    };

    void build();
    void retranslate();
    void render();
    void fitToParent();
    // Scrolls what the step just brought into view.
    void revealChange(const ComposeState &state);

    i18n::Translator texts_;
    ComposeFlow *flow_;
    bool quiet_ = false;
    bool shownError_ = false;
    ComposeStep shownStep_ = ComposeStep::Idle;
    int shownPieces_ = 0;

    QFrame *panel_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    QLabel *title_ = nullptr;
    QPushButton *close_ = nullptr;
    QLabel *intro_ = nullptr;
    QLabel *goalHeading_ = nullptr;
    QLabel *goalHint_ = nullptr;
    QPushButton *dictateGoal_ = nullptr;
    QLabel *goalText_ = nullptr;
    QWidget *content_ = nullptr;
    QLabel *contentHeading_ = nullptr;
    QLabel *contentHint_ = nullptr;
    std::array<ChunkRow, kComposeChunkLimit> rows_{};
    QPushButton *addContent_ = nullptr;
    QPushButton *compose_ = nullptr;
    QLabel *composing_ = nullptr;
    QWidget *preview_ = nullptr;
    QLabel *previewHeading_ = nullptr;
    QLabel *previewText_ = nullptr;
    QPushButton *useThis_ = nullptr;
    QLabel *error_ = nullptr;
    QPushButton *retry_ = nullptr;
    QLabel *footer_ = nullptr;
};

}  // namespace orvik::ui
