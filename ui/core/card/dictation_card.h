#pragma once
// The main dictation card (the "slip") with the Earlier list and the footer:
// a view of a DictationCardState. The main window sets the state and the
// translator and handles the signals; the card holds no state of its own
// beyond what the user is typing.

#include "ui/core/card/dictation_card_state.h"
#include "ui/i18n/translator.h"

#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orvik::ui {

class CardFooter;
class EarlierSection;
class FirstRunLesson;
class HintRow;
class MetaRow;
class SignInPanel;

class DictationCard : public QWidget {
    Q_OBJECT
public:
    explicit DictationCard(QWidget *parent = nullptr);

    void setState(const DictationCardState &state);
    const DictationCardState &state() const { return state_; }
    SlipState slip() const { return slip_; }

    // The interface language: its texts and its writing direction.
    void setTranslator(const i18n::Translator &texts);

    // The clock relative times are measured against (tests fix it).
    void setClock(std::function<QDateTime()> now);

    // Parts of the card, for the main window's focus handling and for tests.
    SignInPanel *signInPanel() const { return signIn_; }
    FirstRunLesson *firstRunLesson() const { return firstRun_; }
    MetaRow *metaRow() const;  // of the page shown; null where there is none
    HintRow *hintRow() const;  // of the page shown; null where there is none
    EarlierSection *earlierSection() const { return earlier_; }
    CardFooter *footer() const { return footer_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *copyToInsertButton() const { return copyToInsert_; }
    QPushButton *stopButton() const { return stop_; }
    QPushButton *errorActionButton() const { return errorAction_; }
    QPushButton *checkAgainButton() const { return offlineCheck_; }
    QLabel *transcriptLabel() const { return transcript_; }
    QLabel *liveLabel() const { return live_; }
    QLabel *errorTitleLabel() const { return errorTitle_; }
    QLabel *errorBodyLabel() const { return errorBody_; }
    QLabel *privacyNoteLabel() const { return privacyNote_; }

Q_SIGNALS:
    void signInFieldsEdited(const QString &email, const QString &deviceName, const QString &inviteCode);
    void signInRequested(const QString &email, const QString &deviceName, const QString &inviteCode);
    void checkConfirmationRequested();
    void useDifferentEmailRequested();
    void firstRunDismissed();
    void copyRequested();
    void copyToInsertRequested();
    // The error card's one button: what to do comes from the card's variant.
    void errorActionRequested(orvik::ui::ErrorAction action);
    // The offline card's "Check again": run the readiness check again.
    void readinessCheckRequested();
    void startDictationRequested();
    void stopDictationRequested();
    void changeHotkeyRequested();
    void historyItemChosen(const QString &id);
    void openHistoryRequested();
    void openLanguageSettingsRequested();
    void openPrivacySettingsRequested();
    void inputLanguageChanged(const QString &code);
    void modeChanged(const QString &mode);

private:
    QWidget *buildFirstRunPage();
    QWidget *buildTranscriptPage();
    QWidget *buildLivePage();
    QWidget *buildErrorPage();
    QWidget *buildOfflinePage();
    MetaRow *makeMetaRow(QWidget *parent);
    HintRow *makeHintRow(QWidget *parent);
    void render();
    void showPage(QWidget *page);
    void renderTranscript();
    void renderLive();
    void renderError();
    void renderOffline();
    QString hotkeyText() const;
    void fillHintRow(HintRow *row, int start);

    DictationCardState state_;
    SlipState slip_ = SlipState::SignedOut;
    i18n::Translator texts_;
    std::function<QDateTime()> now_;
    QTimer ticker_;  // keeps the relative times current

    QScrollArea *scroll_;
    QWidget *scrolled_;  // the slip and the Earlier list, inside scroll_
    QFrame *slipFrame_;
    QList<QWidget *> pages_;
    SignInPanel *signIn_;
    QWidget *firstRunPage_;
    FirstRunLesson *firstRun_;
    HintRow *firstRunHint_;
    QWidget *transcriptPage_;
    MetaRow *transcriptMeta_;
    QLabel *transcript_;
    QWidget *copyRow_;
    QPushButton *copy_;
    QPushButton *copyToInsert_;
    HintRow *transcriptHint_;
    QLabel *privacyNote_;
    QWidget *livePage_;
    MetaRow *liveMeta_;
    QLabel *live_;
    QWidget *stopRow_;
    QLabel *againToStop_;
    QPushButton *stop_;
    QWidget *errorPage_;
    QLabel *errorTitle_;
    QLabel *errorBody_;
    QLabel *stepsTitle_;
    QLabel *steps_;
    QPushButton *errorAction_;
    HintRow *errorHint_;
    QWidget *offlinePage_;
    QLabel *offlineTitle_;
    QLabel *offlineBody_;
    QPushButton *offlineCheck_;
    QLabel *offlineUnavailable_;
    EarlierSection *earlier_;
    CardFooter *footer_;
};

}  // namespace orvik::ui
