#pragma once
// The banner at the top of the main window that offers a newer version:
// its release notes and release page, the install with its progress, the
// restart into the installed version, and dismissal for that version.

#include "bridge/bridge.h"
#include "ui/features/updates/update_installer.h"
#include "ui/features/updates/update_state.h"
#include "ui/i18n/translator.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvik::ui {

class UpdateBanner final : public QFrame {
    Q_OBJECT
public:
    // `state` outlives the banner; `bridge` is null without a native layer.
    UpdateBanner(UpdateState &state, bridge::Bridge *bridge, QWidget *parent = nullptr);

    void setTranslator(const i18n::Translator &texts);
    // Idle until the first install.
    InstallPhase phase() const;

Q_SIGNALS:
    // The install moved on (a new phase, or a new percentage).
    void phaseChanged();

private:
    void install();
    void render();
    // `value` filled into the template `key`; a Latin run set into a
    // right-to-left sentence keeps its own direction.
    QString fill(const char *key, const QString &placeholder, const QString &value) const;
    QString t(const char *key) const;

    UpdateState &state_;
    bridge::Bridge *bridge_;
    i18n::Translator texts_;
    QPointer<UpdateInstaller> installer_;
    QLabel *message_;
    QLabel *tag_;
    QPushButton *dismiss_;
    QPushButton *releaseNotes_;
    QPushButton *viewRelease_;
    QPushButton *install_;
    QProgressBar *progress_;
    QLabel *status_;
    QPushButton *restart_;
};

}  // namespace orvik::ui
