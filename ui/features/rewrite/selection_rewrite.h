#pragma once
// Rewriting text selected in any application: the rewrite hotkey, kept
// registered as the window-aware settings say; the capture of the
// selection when it is pressed; the picker's state (options with the
// fitting one first, busy, result, error); and the rewrite pasted back over
// the selection with the user's clipboard put back afterwards. The picker
// widget draws this state and forwards the user's choices.

#include "bridge/bridge.h"
#include "ui/features/catalogue/window_aware_settings.h"
#include "ui/features/rewrite/rewrite_client.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvik::ui {

struct RewriteOption {
    QString id;
    QString label;
    QString description;
    bool suggested = false;

    bool operator==(const RewriteOption &) const = default;
};

// The fifteen presets in catalogue order, the first suggested one moved to
// the front and marked.
QList<RewriteOption> rewriteOptions(const QStringList &suggested);
// The selection whole up to 80 UTF-16 units, else its first 77 and "…".
QString selectionPreview(const QString &selection);
// A failed rewrite or paste as the picker says it.
QString rewriteFailureText(const QString &failure);

struct SelectionRewriteServices {
    bridge::Bridge *bridge = nullptr;  // null without a native layer
    WindowAwareSettingsStore *settings = nullptr;
    std::function<QString()> sessionToken;
    std::function<QString()> outputLanguage;
    // A client for the current service address.
    std::function<std::shared_ptr<const RewriteClient>()> rewriteClient;
};

class SelectionRewrite final : public QObject {
    Q_OBJECT
public:
    // How long a successful rewrite stays on show before the picker closes.
    static constexpr int kCloseAfterSuccessMs = 300;

    explicit SelectionRewrite(SelectionRewriteServices services, QObject *parent = nullptr);
    ~SelectionRewrite() override;

    // Registers the rewrite hotkey as the settings say, the previous
    // registration torn down first. Runs again on every settings change.
    void registerHotkey();
    // The rewrite hotkey went down: capture, and open the picker when
    // something is selected.
    void captureAndOpen();
    void pick(const QString &presetId);
    void close();

    bool isOpen() const { return open_; }
    const QString &selection() const { return selection_; }
    const QList<RewriteOption> &options() const { return options_; }
    const std::optional<QString> &caption() const { return caption_; }
    bool busy() const { return busy_; }
    const std::optional<QString> &result() const { return result_; }
    const std::optional<QString> &error() const { return error_; }
    const QString &picked() const { return picked_; }
    bool hotkeyRegistered() const { return registered_; }

Q_SIGNALS:
    void changed();
    void opened();
    void closed();
    void diagnostic(const QString &line);

private:
    QCoro::Task<> runRegistration(std::uint64_t run);
    QCoro::Task<> runCapture(std::uint64_t capture);
    QCoro::Task<> runRewrite(std::uint64_t capture, QString presetId);
    void tearDownHotkey();

    SelectionRewriteServices services_;
    std::uint64_t registration_ = 0;
    std::optional<bridge::ListenerId> listener_;
    bool registered_ = false;
    std::uint64_t capture_ = 0;  // each capture, and each close, starts a new one
    bool open_ = false;
    QString selection_;
    std::optional<QString> previousClipboard_;
    QList<RewriteOption> options_;
    std::optional<QString> caption_;
    bool busy_ = false;
    std::optional<QString> result_;
    std::optional<QString> error_;
    QString picked_;
};

}  // namespace orvik::ui
