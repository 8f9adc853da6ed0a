#pragma once
// Compose as the dialog drives it: the state machine, the recordings and the
// compose request it starts, and the answers they bring, each applied only
// while nothing newer has started and the dialog is still open.

#include "ui/features/compose/compose_recorder.h"
#include "ui/features/compose/compose_state.h"
#include "ui/i18n/translator.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace orvik::ui {

// The composed message, or the failure's message (empty when it gave none).
using ComposeRequestOutcome = std::expected<QString, QString>;

// What the window lends Compose.
struct ComposeOperations {
    // Listens for the goal or a piece and resolves with its transcript.
    std::function<QCoro::Task<ComposeRecordingOutcome>(ComposeTarget)> record;
    // Ends a running recording as cancelled.
    std::function<void()> cancelRecording;
    std::function<QCoro::Task<ComposeRequestOutcome>(QString goal, QString content)> compose;
    // The composed message becomes the current dictation.
    std::function<void(const QString &text)> accept;
};

class ComposeFlow final : public QObject {
    Q_OBJECT
public:
    ComposeFlow(ComposeOperations operations, i18n::Translator texts, QObject *parent = nullptr);

    const ComposeState &state() const { return state_; }
    void setTranslator(const i18n::Translator &texts) { texts_ = texts; }

    // Enters the goal step and listens for the goal at once.
    void open();
    // Starts over at the goal (the pieces and the result are dropped).
    void dictateGoal();
    // Dictates a new piece, or piece `index` again.
    void dictateContent(std::optional<int> index = std::nullopt);
    void deleteContent(int index);
    void compose();
    // From the error step back to where it failed; the goal is listened for
    // again when it was the goal that failed.
    void retry();
    // Takes the composed message over and closes.
    void useResult();
    // Cancels what runs and forgets everything dictated.
    void close();

Q_SIGNALS:
    void changed();
    void closed();

private:
    void apply(const ComposeEvent &event);
    // Out of the error step first, so that a button shown there works.
    void leaveError();
    QCoro::Task<> listen(ComposeTarget target);
    QCoro::Task<> runCompose();

    ComposeOperations operations_;
    i18n::Translator texts_;
    ComposeState state_;
    // Every recording, compose request and close takes a new number; an
    // answer counts only while its number is the latest.
    std::uint64_t generation_ = 0;
};

}  // namespace orvik::ui
