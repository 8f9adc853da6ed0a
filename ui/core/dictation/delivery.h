#pragma once
// Delivering a finished transcription: post-processing, then paste, preview
// or clipboard by the paste behaviour, with the fallbacks when a step fails.

#include "bridge/bridge.h"
#include "ui/core/base/host_platform.h"
#include "ui/core/base/storage.h"
#include "ui/core/dictation/delivery_plan.h"
#include "ui/core/dictation/dictation_engine.h"
#include "ui/core/dictation/dictation_error.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvik::ui {

// What delivery changes in the main window. The main window implements it;
// tests record the calls.
class DeliveryTarget {
public:
    virtual ~DeliveryTarget() = default;

    // Voice commands, language switching and snippets.
    virtual QString postProcess(const QString &text) = 0;
    // Makes `text` the current dictation (shown now, no history id), clears
    // the error card and turns the recording indicator to "done".
    virtual void commitDictation(const QString &text) = 0;
    // Keeps the warnings, the privacy receipt and the latency figures.
    virtual void keepResultDetails(const DictationResult &result) = 0;
    // The user interface's own clipboard; false when the write failed.
    virtual bool writeClipboard(const QString &text) = 0;
    // Hands a status text to the main card (which classifies it).
    virtual void setStatus(const QString &text) = 0;
    // Shows the error card; its button runs `retry`.
    virtual void showError(const DictationError &error, std::function<void()> retry) = 0;
    // Whether the notice that dictations can only go to the clipboard is
    // still due; asking counts as showing it.
    virtual bool takeClipboardOnlyNotice() { return true; }
};

struct DeliveryContext {
    bridge::Bridge *bridge = nullptr;  // null: no native layer
    QString pasteBehavior;
    Storage *localStorage = nullptr;  // for the first-dictation mark
    HostPlatform platform = currentHostPlatform();
};

// The reason on the clipboard card; Linux has no Windows permissions to check.
QString clipboardFailureReason(HostPlatform platform);

// How long the service held the audio in memory, when it kept none of it
// and says so with a finite time.
std::optional<qint64> privacyInMemoryMs(const std::optional<QJsonObject> &receipt);

// "Audio discarded after <n> ms" when the service kept no audio and says
// how long it held it in memory.
std::optional<QString> privacyNote(const std::optional<QJsonObject> &receipt);

// Delivers the result and returns the delivered text. `target` belongs to
// `owner`, which may be destroyed while a command is under way (the main
// window's view is rebuilt during a paste): the later steps then leave the
// target alone, and the text still reaches the clipboard when it should.
QCoro::Task<QString> deliver(DictationResult result, DeliveryContext context, DeliveryTarget &target,
                             const QObject *owner);

}  // namespace orvik::ui
