/*
 * Builds the main window's widgets around one MainController, which the view creates and owns: a
 * header with the wordmark, status and navigation buttons, an update banner, and a stack that
 * switches between the dictation card and an overlay holding History and Settings, all under a
 * splash until start-up ends. Controller signals drive rendering and navigation, while card
 * signals are forwarded to the controller or the account session. Start-up runs once, at whichever
 * comes first: the window's first expose, a zero-delay check or a one-second timer. An
 * application-wide event filter turns key presses into the window's shortcuts. MainWindowRoot
 * keeps the reporting client across rebuilds and shows a translated fallback when the view throws
 * while it is being built.
 */
#include "ui/core/window/main_window.h"

#include "ui/core/card/dictation_card.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/compose/compose_dialog.h"
#include "ui/features/compose/compose_operations.h"
#include "ui/features/consent/consent_dialog.h"
#include "ui/features/consent/unhandled_errors.h"
#include "ui/features/history/history_view.h"
#include "ui/features/rewrite/rewrite_picker.h"
#include "ui/features/settings_screens/settings_catalogue.h"
#include "ui/features/settings_screens/settings_screen.h"
#include "ui/features/updates/update_banner.h"
#include "ui/i18n/locale.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace orvik::ui {
namespace {

// How long the splash takes to fade from fully opaque to clear; the animation's end deletes the
// splash.
constexpr int kSplashFadeMs = 450;
// Start-up waits for the window's first frame, or this long for a window
// that is not on screen (started hidden, or on another desktop).
constexpr int kStartUpAtTheLatestMs = 1000;

// "Orvik" in bold, `scale` times the label's usual size.
QLabel *makeWordmark(const QString &objectName, qreal scale, QWidget *parent)
{
    // The font is read back from the label once it exists, so the scale applies to whatever size
    // the style gives it; for example, 1.15 on a 10 pt font gives 11.5 pt.
    auto *mark = new QLabel(QStringLiteral("Orvik"), parent);
    mark->setObjectName(objectName);
    QFont font = mark->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    mark->setFont(font);
    return mark;
}

// True for a writable line, rich or plain text editor, and for any object marked with the
// "hotkeyCapture" property; a null object gives false. handleKey uses it so that Escape and the
// Ctrl shortcuts leave typing alone.
bool isEditableField(const QObject *object)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(object))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(object))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
        return !plain->isReadOnly();
    return object && object->property("hotkeyCapture").toBool();
}

}  // namespace

// The controller is built first, with the view as its parent, because every widget below reads it
// or binds to it.
MainWindowView::MainWindowView(bridge::Bridge *bridge, Storage &local, Storage &session, QWidget *parent,
                               ReportingClient *reporting)
    : QWidget(parent), controller_(new MainController(bridge, local, session, this, reporting))
{
    setObjectName(QStringLiteral("mainWindowView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The history and settings buttons get their visibility in render, not here.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("mainHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 4);
    auto *wordmark = makeWordmark(QStringLiteral("wordmark"), 1.15, header);
    headerStatus_ = new QLabel(header);
    headerStatus_->setObjectName(QStringLiteral("headerStatus"));
    historyButton_ = new QPushButton(header);
    historyButton_->setObjectName(QStringLiteral("historyButton"));
    settingsButton_ = new QPushButton(header);
    settingsButton_->setObjectName(QStringLiteral("settingsButton"));
    headerRow->addWidget(wordmark);
    headerRow->addStretch();
    headerRow->addWidget(headerStatus_);
    headerRow->addWidget(historyButton_);
    headerRow->addWidget(settingsButton_);
    outer->addWidget(header);

    // Above the card and the overlays alike, hidden while nothing is offered.
    updateBanner_ = new UpdateBanner(*controller_->updates(), controller_->bridge(), this);
    auto *bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(20, 4, 20, 4);
    bannerRow->addWidget(updateBanner_);
    outer->addLayout(bannerRow);

    // The dictation card and the overlay are the only two pages; showView picks between them.
    pages_ = new QStackedWidget(this);
    card_ = new DictationCard(pages_);
    pages_->addWidget(card_);

    // One back button, title and notice serve both History and Settings, and overlayPages_ chooses
    // which of the two is under them.
    overlay_ = new QWidget(pages_);
    auto *overlayColumn = new QVBoxLayout(overlay_);
    overlayColumn->setContentsMargins(20, 8, 20, 20);
    auto *overlayHeader = new QHBoxLayout;
    backButton_ = new QPushButton(overlay_);
    backButton_->setObjectName(QStringLiteral("backButton"));
    overlayTitle_ = new QLabel(overlay_);
    overlayTitle_->setObjectName(QStringLiteral("overlayTitle"));
    overlayHeader->addWidget(backButton_);
    overlayHeader->addWidget(overlayTitle_, 1);
    overlayColumn->addLayout(overlayHeader);
    // Shows the settings-sync notice, and only while the Settings view is open (see render).
    overlayNotice_ = new QLabel(overlay_);
    overlayNotice_->setObjectName(QStringLiteral("overlayNotice"));
    overlayNotice_->setWordWrap(true);
    overlayColumn->addWidget(overlayNotice_);
    overlayPages_ = new QStackedWidget(overlay_);
    historyView_ = new HistoryView(*controller_, {}, overlayPages_);
    // Opens by itself when the rewrite hotkey brings a selection.
    new RewritePicker(
        controller_->selectionRewrite(), controller_->texts(),
        [this](const QString &text) { return controller_->copyText(text); }, this);
    // The RewritePicker above is kept by no member; it lives as a child of the view.
    overlayPages_->addWidget(historyView_);
    settingsScreen_ = new SettingsScreen(*controller_, overlayPages_);
    overlayPages_->addWidget(settingsScreen_);
    overlayColumn->addWidget(overlayPages_, 1);
    pages_->addWidget(overlay_);
    outer->addWidget(pages_, 1);

    // The splash covers everything until start-up is over.
    splash_ = new QWidget(this);
    splash_->setObjectName(QStringLiteral("splash"));
    splash_->setAutoFillBackground(true);
    auto *splashColumn = new QVBoxLayout(splash_);
    auto *splashMark = makeWordmark(QStringLiteral("splashWordmark"), 2, splash_);
    auto *dots = new QLabel(QStringLiteral("• • •"), splash_);
    splashColumn->addStretch();
    splashColumn->addWidget(splashMark, 0, Qt::AlignHCenter);
    splashColumn->addWidget(dots, 0, Qt::AlignHCenter);
    splashColumn->addStretch();
    // The splash belongs to no layout, so render and the Resize event stretch it over the view;
    // raise keeps it above the header and pages built before it.
    splash_->raise();

    // Each header button toggles: pressing it again while its view is open goes back.
    connect(historyButton_, &QPushButton::clicked, this, [this] { view_ == View::History ? back() : openHistory(); });
    connect(settingsButton_, &QPushButton::clicked, this,
            [this] { view_ == View::Settings ? back() : openSettings(); });
    connect(backButton_, &QPushButton::clicked, this, &MainWindowView::back);

    MainController *c = controller_;
    // Every controller change redraws the whole view from the controller's state.
    connect(c, &MainController::changed, this, &MainWindowView::render);
    connect(c, &MainController::historyRequested, this, [this] { openHistory(); });
    connect(c, &MainController::settingsRequested, this, [this](const QString &room) { openSettings(room); });
    // Both slots run on start-up's end; askConsentWhenDue also checks startupFinished, so a
    // question wanted earlier waits for this moment.
    connect(c, &MainController::startupCompleted, this, &MainWindowView::fadeSplash);
    connect(c, &MainController::startupCompleted, this, &MainWindowView::askConsentWhenDue);
    // A later change in whether the question is wanted asks again, under the same guards.
    connect(c->consent(), &ConsentState::questionWantedChanged, this, &MainWindowView::askConsentWhenDue);
    connect(c, &MainController::composeRequested, this, &MainWindowView::openCompose);
    connect(c, &MainController::languageChanged, this, &MainWindowView::retranslate);
    // back is called up to twice because, from a settings room, the first call only returns to the
    // room list; from History or the room list one call already reaches Record, and the second
    // check skips the extra step.
    connect(c, &MainController::dictationViewRequested, this, [this] {
        if (view_ != View::Record)
            back();
        if (view_ != View::Record)
            back();
    });
    connect(settingsScreen_, &SettingsScreen::roomRequested, this, [this](const QString &room) { openSettings(room); });
    // Start and stop both go to the same toggle on the controller.
    connect(card_, &DictationCard::startDictationRequested, c, &MainController::toggleDictation);
    connect(card_, &DictationCard::stopDictationRequested, c, &MainController::toggleDictation);
    connect(card_, &DictationCard::copyRequested, c, [c] { c->copyCurrent(CopyKind::Copy); });
    connect(card_, &DictationCard::copyToInsertRequested, c, [c] { c->copyCurrent(CopyKind::CopyToInsert); });
    connect(card_, &DictationCard::errorActionRequested, c, &MainController::runErrorAction);
    connect(card_, &DictationCard::readinessCheckRequested, c, &MainController::checkReadiness);
    connect(card_, &DictationCard::inputLanguageChanged, c, &MainController::setInputLanguage);
    connect(card_, &DictationCard::modeChanged, c, &MainController::setMode);
    connect(card_, &DictationCard::firstRunDismissed, c, &MainController::dismissFirstRun);
    AccountSession *account = &c->account();
    // Every edit pushes all three fields into the account session, so a later check or sign-in
    // works with what is on screen.
    connect(card_, &DictationCard::signInFieldsEdited, account,
            [account](const QString &email, const QString &device, const QString &invite) {
                account->setEmail(email);
                account->setDeviceName(device);
                account->setInviteCode(invite);
            });
    connect(card_, &DictationCard::signInRequested, account,
            [account](const QString &email, const QString &device, const QString &invite) {
                account->setEmail(email);
                account->setDeviceName(device);
                account->setInviteCode(invite);
                account->signIn();
            });
    connect(card_, &DictationCard::checkConfirmationRequested, account, &AccountSession::checkAgain);
    connect(card_, &DictationCard::useDifferentEmailRequested, account, &AccountSession::useDifferentEmail);
    connect(card_, &DictationCard::openHistoryRequested, this, [this] { openHistory(); });
    // The chosen id is looked up among the History items already loaded; an id missing from that
    // list does nothing.
    connect(card_, &DictationCard::historyItemChosen, this, [this](const QString &id) {
        const QList<HistoryItem> &items = controller_->history().items();
        const auto chosen = std::ranges::find(items, id, &HistoryItem::id);
        if (chosen != items.end())
            controller_->useHistoryItem(*chosen);
    });
    connect(card_, &DictationCard::openLanguageSettingsRequested, this,
            [this] { openSettings(QStringLiteral("languageModes")); });
    connect(card_, &DictationCard::openPrivacySettingsRequested, this,
            [this] { openSettings(QStringLiteral("privacyHistory")); });
    connect(card_, &DictationCard::changeHotkeyRequested, this, [this] { openSettings(QStringLiteral("hotkey")); });

    // Texts are set before the first render, so no widget is ever shown without its label.
    retranslate();
    // Installed on the application so that it sees the window handle's Expose and every key press
    // before the target widget handles them; the destructor removes it.
    qApp->installEventFilter(this);
    // Start-up (network plugins, the microphone warm-up, hotkeys, the
    // session) runs after the window's first frame, so that it never delays
    // it; the splash covers it meanwhile.
    QTimer::singleShot(kStartUpAtTheLatestMs, this, &MainWindowView::startUp);
    // Runs once the constructor has returned and the view sits in its window. startUp is one-shot,
    // so whichever of this check, the Expose filter and the one-second timer comes first starts
    // the controller, and the others do nothing.
    QTimer::singleShot(0, this, [this] {
        // A view rebuilt inside a window already on screen gets no new expose.
        if (const QWindow *handle = window()->windowHandle(); handle && handle->isExposed())
            startUp();
    });
    render();
}

MainWindowView::~MainWindowView()
{
    // The application outlives the view, so the filter must be removed or events would keep
    // reaching a deleted object.
    qApp->removeEventFilter(this);
}

void MainWindowView::retranslate()
{
    const i18n::Translator &texts = controller_->texts();
    // Right-to-left languages mirror the whole view from here down.
    setLayoutDirection(texts.layoutDirection());
    historyButton_->setText(texts.t(QStringLiteral("app.nav.history")));
    historyButton_->setToolTip(texts.t(QStringLiteral("app.nav.history_title")));
    settingsButton_->setText(texts.t(QStringLiteral("app.nav.settings")));
    settingsButton_->setToolTip(texts.t(QStringLiteral("app.nav.settings_title")));
    backButton_->setText(texts.t(QStringLiteral("app.nav.back")));
    card_->setTranslator(texts);
    updateBanner_->setTranslator(texts);
    if (compose_)
        compose_->setTranslator(texts);
    // Only the overlay title of the open view is retranslated; showView sets the title again on
    // every switch.
    if (view_ == View::History)
        overlayTitle_->setText(texts.t(QStringLiteral("app.nav.history")));
    else if (view_ == View::Settings)
        overlayTitle_->setText(texts.t(room_.isEmpty() ? QStringLiteral("app.nav.settings") : roomTitleKey(room_)));
    render();
}

void MainWindowView::render()
{
    // The header status replaces both navigation buttons while it shows something (dictating or
    // writing), and the History button also needs a signed-in card.
    card_->setState(controller_->cardState());
    const QString status = controller_->headerStatus();
    headerStatus_->setText(status);
    headerStatus_->setVisible(!status.isEmpty());
    historyButton_->setVisible(status.isEmpty() && controller_->cardState().signedIn);
    settingsButton_->setVisible(status.isEmpty());
    const QString notice = controller_->settingsSync().notice();
    overlayNotice_->setText(notice);
    overlayNotice_->setVisible(view_ == View::Settings && !notice.isEmpty());
    if (compose_)
        compose_->setQuietMode(controller_->settings().quietModeEnabled);
    // The splash follows the view's size here as well as on Resize, since it is laid out by hand.
    if (splash_)
        splash_->setGeometry(rect());
}

// Hiding the window sends a waiting settings change at once, and activating it lets the controller
// retry a failed hotkey registration.
bool MainWindowView::event(QEvent *event)
{
    if (event->type() == QEvent::Resize && splash_)
        splash_->setGeometry(rect());
    if (event->type() == QEvent::WindowActivate)
        controller_->windowActivated();
    if (event->type() == QEvent::Hide)
        controller_->flushSettingsSync();
    return QWidget::event(event);
}

void MainWindowView::fadeSplash()
{
    if (!splash_)
        return;
    // The effect and the animation are children of the splash, so its deleteLater at the fade's
    // end removes all three.
    auto *effect = new QGraphicsOpacityEffect(splash_);
    splash_->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", splash_);
    fade->setDuration(kSplashFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, splash_, &QObject::deleteLater);
    fade->start();
}

void MainWindowView::showView(View view)
{
    view_ = view;
    // Any switch disarms a half-done Escape, so an Escape armed in one view never counts in
    // another.
    armedField_ = nullptr;
    const i18n::Translator &texts = controller_->texts();
    // The Record page returns before render; the overlay branches render so that the settings
    // notice follows the new view.
    if (view == View::Record) {
        pages_->setCurrentWidget(card_);
        return;
    }
    pages_->setCurrentWidget(overlay_);
    if (view == View::History) {
        overlayTitle_->setText(texts.t(QStringLiteral("app.nav.history")));
        overlayPages_->setCurrentWidget(historyView_);
        // In History the back button takes focus, so a second Escape or Enter works at once.
        backButton_->setFocus();
    } else {
        overlayTitle_->setText(texts.t(room_.isEmpty() ? QStringLiteral("app.nav.settings") : roomTitleKey(room_)));
        overlayPages_->setCurrentWidget(settingsScreen_);
    }
    render();
}

// returnFocus_ is only taken on entering History: from Record it is the widget that had focus,
// from Settings it is the History button. The list is refreshed on every open; focusSearch is set
// by Ctrl+K.
void MainWindowView::openHistory(bool focusSearch)
{
    if (view_ != View::History)
        returnFocus_ = view_ == View::Record ? QApplication::focusWidget() : historyButton_;
    showView(View::History);
    controller_->history().refresh();
    if (focusSearch)
        historyView_->focusSearch();
}

void MainWindowView::openSettings(const QString &room)
{
    // changedRoom is false only when Settings is already open at the same room; for example,
    // asking for "hotkey" while in "hotkey" neither rebuilds the room nor moves focus.
    // roomRevision_ counts changes of the room string alone, and the currentRoom check catches a
    // screen that has moved without this view.
    const bool changedRoom = room != room_ || view_ != View::Settings;
    if (room != room_)
        ++roomRevision_;
    room_ = room;
    if (changedRoom || settingsScreen_->currentRoom() != room) {
        if (room.isEmpty())
            settingsScreen_->showHome();
        else
            settingsScreen_->showRoom(room);
    }
    showView(View::Settings);
    // A new room or the room list takes focus at its first control.
    if (changedRoom)
        settingsScreen_->focusFirst();
}

// Back has two levels: from a settings room to the room list, then from the list or History to
// Record.
void MainWindowView::back()
{
    if (view_ == View::Settings && !room_.isEmpty()) {
        const QString left = std::exchange(room_, QString());
        ++roomRevision_;
        settingsScreen_->showHome(left);  // the row of the room just left has focus
        showView(View::Settings);
        return;
    }
    const View left = view_;
    room_.clear();
    showView(View::Record);
    // Focus goes back to where History was opened from if that widget still exists; every other
    // way back lands on the settings button.
    if (left == View::History && returnFocus_)
        returnFocus_->setFocus();
    else
        settingsButton_->setFocus();
}

ConsentDialog *MainWindowView::consentDialog() const
{
    return consentDialog_;
}

void MainWindowView::askConsentWhenDue()
{
    ConsentState *consent = controller_->consent();
    // Three guards: a dialog is already up, start-up is still running, or no question is wanted;
    // any one of them keeps the dialog closed.
    if (consentDialog_ || !controller_->startupFinished() || !consent->questionWanted())
        return;
    // The switches start from the region's defaults each time, whatever was
    // answered before.
    consentDialog_ = new ConsentDialog(controller_->texts(), defaultConsentChoices(systemConsentRegion()), this);
    connect(consentDialog_, &ConsentDialog::decided, consent, &ConsentState::decide);
    connect(consentDialog_, &ConsentDialog::dismissed, consent, &ConsentState::dismiss);
    connect(consentDialog_, &ConsentDialog::finished, this, [this] {
        // Gone from the window at once, so that the question can be asked
        // again before the old dialog is deleted.
        std::exchange(consentDialog_, nullptr)->deleteLater();
    });
    consentDialog_->open();
}

ComposeDialog *MainWindowView::composeDialog() const
{
    return compose_;
}

void MainWindowView::openCompose()
{
    // One recording at a time: Compose waits for a dictation to end.
    if (compose_ || controller_->recordingActive())
        return;
    // The recorder is made on the first open only and reused by every later Compose.
    if (!composeRecorder_)
        composeRecorder_ = makeComposeRecorder(*controller_, this).release();
    composeReturnFocus_ = QApplication::focusWidget();
    compose_ = new ComposeDialog(composeOperations(*controller_, *composeRecorder_), controller_->texts(), this);
    compose_->setQuietMode(controller_->settings().quietModeEnabled);
    // The header is found by its object name. Only parts that were enabled get disabled and
    // remembered, so closing Compose re-enables exactly those and leaves alone any part something
    // else had disabled.
    for (QWidget *part : {findChild<QWidget *>(QStringLiteral("mainHeader")), static_cast<QWidget *>(updateBanner_),
                          static_cast<QWidget *>(pages_)}) {
        if (part && part->isEnabled()) {
            part->setEnabled(false);
            composeBlocked_.append(part);
        }
    }
    controller_->setComposeOpen(true);
    // The controller gets the microphone back first; remembered parts already deleted are skipped
    // through their QPointer.
    connect(compose_, &ComposeDialog::finished, this, [this] {
        controller_->setComposeOpen(false);
        for (const QPointer<QWidget> &part : std::exchange(composeBlocked_, {})) {
            if (part)
                part->setEnabled(true);
        }
        if (compose_)
            compose_->deleteLater();
        compose_ = nullptr;
        // Focus returns only to a widget that still exists and is visible.
        if (composeReturnFocus_ && composeReturnFocus_->isVisible())
            composeReturnFocus_->setFocus();
    });
    compose_->open();
}

void MainWindowView::startUp()
{
    // std::exchange makes this one-shot: the first caller sets the flag and starts the controller,
    // later callers find it set.
    if (!std::exchange(startedUp_, true))
        controller_->startUp();
}

bool MainWindowView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the Expose of this window's own handle, while it is exposed and before start-up,
    // counts.
    if (event->type() == QEvent::Expose && !startedUp_ && watched == static_cast<QObject *>(window()->windowHandle()) &&
        window()->windowHandle()->isExposed()) {
        // Queued: the frame is drawn while this event is handled.
        QTimer::singleShot(0, this, &MainWindowView::startUp);
        // Returning false lets the Expose go on, so the frame is drawn.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys aimed at other top-level windows, or arriving while the view is hidden, are left to
    // their targets.
    if (!widget || widget->window() != window() || !isVisible())
        return false;
    // A key a widget leaves alone travels up to its parents; it is judged
    // once, where it first arrived.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    // For example, a key typed in a line edit is seen here for the line edit, and again for its
    // parents if the edit ignores it; only the first delivery is judged.
    if (widget != first)
        return false;
    return handleKey(watched, static_cast<QKeyEvent *>(event));
}

// The order matters: Compose's modality comes first, then Ctrl+Shift+C, then Escape, then the
// plain Ctrl shortcuts; returning true consumes the key.
bool MainWindowView::handleKey(QObject *target, QKeyEvent *key)
{
    if (compose_) {
        // Compose is modal: Escape closes it and the window's shortcuts wait.
        if (key->key() != Qt::Key_Escape)
            return false;
        compose_->closeDialog();
        return true;
    }
    // Compose opens from anywhere in the window, text fields included; the
    // hotkey capture control takes every combination as a hotkey instead.
    if (key->key() == Qt::Key_C && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
        !(target && target->property("hotkeyCapture").toBool())) {
        openCompose();
        return true;
    }
    const bool inField = isEditableField(target);
    // Escape in Record is never taken. In an overlay, for example in a settings text field, the
    // first Escape arms that field and still reaches it; a second Escape there, or any Escape
    // outside a field, goes back one level.
    if (key->key() == Qt::Key_Escape) {
        if (view_ == View::Record)
            return false;
        if (inField && armedField_ != target) {
            armedField_ = target;  // the first Escape in a field only arms it
            return false;
        }
        back();
        return true;
    }
    // Any other key disarms, so the two Escapes must follow each other.
    armedField_ = nullptr;
    // Ctrl shortcuts are skipped inside fields so that editors keep their own Ctrl keys, and any
    // combination with Shift is left alone.
    if (!(key->modifiers() & Qt::ControlModifier) || inField)
        return false;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (shift)
        return false;
    switch (key->key()) {
    case Qt::Key_Comma:
    // Ctrl+, and Ctrl+D both open Settings, Ctrl+H opens History, and Ctrl+K opens History with
    // its search focused.
    case Qt::Key_D: openSettings(); return true;
    case Qt::Key_H: openHistory(); return true;
    case Qt::Key_K: openHistory(true); return true;
    default: return false;
    }
}

// ---- root -----------------------------------------------------------------

MainWindowRoot::MainWindowRoot(bridge::Bridge *bridge, Storage &local, Storage &session, QWidget *parent)
    : QWidget(parent), bridge_(bridge), local_(local), session_(session),
      reporting_(reportingNetwork_, local_,
                 bridge ? bridge->applicationVersion() : QCoreApplication::applicationVersion())
{
    // The reporting client, made in the initializer before any view, is handed to every view this
    // root builds, so it lasts across rebuilds; its version comes from the native layer when there
    // is one.
    setObjectName(QStringLiteral("mainWindowRoot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void MainWindowRoot::rebuild()
{
    // Called by the constructor, by a settings reset and by the fallback's restart button;
    // whatever was shown before is deleted first.
    delete view_;
    delete fallback_;
    try {
        view_ = new MainWindowView(bridge_, local_, session_, this, &reporting_);
        // The reload is queued because the signal comes from inside the view that rebuild deletes;
        // running it at once would delete the sender while it is still emitting.
        layout()->addWidget(view_);
        // A settings reset starts the window again from its defaults.
        connect(&view_->controller(), &MainController::reloadRequested, this,
                [this] { QTimer::singleShot(0, this, &MainWindowRoot::rebuild); });
    } catch (const std::exception &) {
        // The view that starts reporting under the stored answer never came
        // up, so the answer is applied here before the failure is reported.
        const ConsentRecord record = readConsentRecord(local_);
        // The stored answer starts reporting only if the user has decided; the failure is then
        // sent with the source and component stack below.
        if (record.decidedAt)
            reporting_.startReporting(record.usageAnalyticsOptedIn, record.crashReportsOptedIn);
        const DescribedError error = describeError(std::current_exception());
        reporting_.captureException(
            error.type, error.message,
            {{QStringLiteral("source"), QStringLiteral("ErrorBoundary")},
             {QStringLiteral("componentStack"), QStringLiteral("MainWindowRoot > MainWindowView")}});
        showFallback();
    }
}

void MainWindowRoot::showFallback()
{
    // The controller's translator never came up, so the texts come from the stored interface
    // language, resolved against the system language tag.
    const i18n::Translator texts(i18n::resolveLocale(loadSettings(local_).uiLanguage, i18n::systemLanguageTag()));
    fallback_ = new QWidget(this);
    auto *column = new QVBoxLayout(fallback_);
    auto *title = new QLabel(texts.t(QStringLiteral("app.crash.title")), fallback_);
    title->setObjectName(QStringLiteral("crashTitle"));
    auto *body = new QLabel(texts.t(QStringLiteral("app.crash.body")), fallback_);
    body->setWordWrap(true);
    auto *restart = new QPushButton(texts.t(QStringLiteral("app.crash.restart")), fallback_);
    column->addStretch();
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(body, 0, Qt::AlignHCenter);
    column->addWidget(restart, 0, Qt::AlignHCenter);
    column->addStretch();
    // Queued for the same reason as the reload: the button lives inside fallback_, which rebuild
    // deletes.
    connect(restart, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, &MainWindowRoot::rebuild); });
    layout()->addWidget(fallback_);
}

}  // namespace orvik::ui
