#pragma once
// The main window's view: the header, the dictation card, the History and
// Settings overlays, the start-up splash and the window-level keyboard
// handler, bound to the MainController.

#include "ui/core/window/main_controller.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvik::ui {

class ComposeDialog;
class ConsentDialog;
class ComposeRecorder;
class DictationCard;
class HistoryView;
class SettingsScreen;
class UpdateBanner;

class MainWindowView final : public QWidget {
    Q_OBJECT
public:
    enum class View { Record, History, Settings };

    // Reports go to `reporting` when given (it outlives the view), else to
    // a client of the controller's own.
    MainWindowView(bridge::Bridge *bridge, Storage &local, Storage &session, QWidget *parent = nullptr,
                   ReportingClient *reporting = nullptr);
    ~MainWindowView() override;

    MainController &controller() { return *controller_; }
    DictationCard &card() { return *card_; }
    HistoryView &historyView() { return *historyView_; }
    SettingsScreen &settingsScreen() { return *settingsScreen_; }
    UpdateBanner &updateBanner() { return *updateBanner_; }
    View view() const { return view_; }
    bool splashVisible() const { return splash_ != nullptr; }

    // Shows History and loads its first page again; with `focusSearch`
    // (Ctrl+K) the keyboard goes to its search field.
    void openHistory(bool focusSearch = false);
    void openSettings(const QString &room = QString());
    void back();
    // Opens Compose over the window (Ctrl+Shift+C, "Open Compose"); the
    // window behind is out of reach until it closes.
    void openCompose();
    ComposeDialog *composeDialog() const;
    // The reporting question while it is on screen.
    ConsentDialog *consentDialog() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void render();
    void retranslate();
    void showView(View view);
    void fadeSplash();
    bool handleKey(QObject *target, QKeyEvent *key);
    void startUp();
    // Puts the reporting question on screen once start-up is over, while
    // the consent state wants it asked.
    void askConsentWhenDue();

    MainController *controller_;
    DictationCard *card_;
    QLabel *headerStatus_;
    QPushButton *historyButton_;
    QPushButton *settingsButton_;
    UpdateBanner *updateBanner_;
    QStackedWidget *pages_;
    QWidget *overlay_;
    QLabel *overlayTitle_;
    QLabel *overlayNotice_;
    QStackedWidget *overlayPages_;
    HistoryView *historyView_;
    SettingsScreen *settingsScreen_;
    QPushButton *backButton_;
    QPointer<QWidget> splash_;
    QPointer<QWidget> returnFocus_;
    QPointer<QObject> armedField_;
    QPointer<ComposeDialog> compose_;
    QPointer<ConsentDialog> consentDialog_;
    ComposeRecorder *composeRecorder_ = nullptr;
    QList<QPointer<QWidget>> composeBlocked_;
    QPointer<QWidget> composeReturnFocus_;
    View view_ = View::Record;
    QString room_;
    int roomRevision_ = 0;
    bool startedUp_ = false;
};

// What the native main window hosts: the view, rebuilt by "Restart Orvik"
// when building it failed, and the reporting client, which outlives the
// views so that a view that fails to build can still be reported.
class MainWindowRoot final : public QWidget {
    Q_OBJECT
public:
    MainWindowRoot(bridge::Bridge *bridge, Storage &local, Storage &session, QWidget *parent = nullptr);

    MainWindowView *view() const { return view_; }
    ReportingClient &reporting() { return reporting_; }
    // Tears the view down and builds it again (session storage keeps the
    // current transcript).
    void rebuild();

private:
    void showFallback();

    bridge::Bridge *bridge_;
    Storage &local_;
    Storage &session_;
    QNetworkAccessManager reportingNetwork_;
    ReportingClient reporting_;
    QPointer<MainWindowView> view_;
    QPointer<QWidget> fallback_;
};

}  // namespace orvik::ui
