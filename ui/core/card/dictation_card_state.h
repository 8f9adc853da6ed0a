#pragma once
// What the main dictation card shows: its inputs as the main window holds
// them, and the one state (the "slip" state) they put the card in.

#include "ui/core/dictation/dictation_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvik::ui {

// Decided in this order; the first that applies wins.
enum class SlipState {
    SignedOut,
    Processing,
    Recording,
    Error,
    Offline,
    FirstRun,
    IdleWithSlip,
    IdleEmpty,
    HistoryOff,
};

// A loaded History item as the card's Earlier list shows it.
struct EarlierItem {
    QString id;
    QString text;
    QString language;   // input language code; "auto" is not marked
    QString mode;       // "transcribe_only", "clean", "translate"
    QString createdAt;  // ISO 8601
};

// The sign-in form and the device confirmation panel.
struct SignInState {
    QString email;
    QString deviceName;
    QString inviteCode;
    bool busy = false;
    QString authMessage;
    std::optional<QString> pendingEmail;  // a device confirmation is pending for this address
    bool keychainLoadFailed = false;

    bool operator==(const SignInState &) const = default;
};

struct DictationCardState {
    bool signedIn = false;  // a user context exists and the session token is not empty
    // Not signed in, but a saved session waits for the service to be reached:
    // the card says Orvik is offline instead of asking to sign in again.
    bool sessionUnchecked = false;
    bool firstRunDismissed = false;
    bool recording = false;   // recording and not processing
    bool processing = false;  // a retry runs, or the recording has its stop time
    QString transcript;
    QString transcriptTime;       // ISO 8601, empty when unknown
    QString transcriptHistoryId;  // empty: not a History item
    QString liveSettled;
    QString livePartial;
    std::optional<DictationError> error;
    bool offline = false;
    bool storeHistory = false;
    QList<EarlierItem> historyItems;  // loaded History, in the order loaded
    QString mode;
    QString inputLanguage;
    QString outputLanguage;
    QString hotkey;
    std::optional<QJsonObject> privacyReceipt;
    QString usageLabel;  // empty: none
    SignInState signIn;
    QString notice;
    QString firstWarning;
    bool hotkeyRegistrationFailed = false;
};

SlipState slipState(const DictationCardState &state);

// The Earlier list: hidden while signed out, in the first run and while
// dictating. With History on it holds up to three loaded items other than
// the one in the card (empty: the list is hidden); with History off it shows
// the History-off note instead.
struct EarlierList {
    bool visible = false;
    bool historyOff = false;
    QList<EarlierItem> items;
};
EarlierList earlierList(const DictationCardState &state, SlipState slip);

// True while a dictation runs: the language picker and the modes are locked.
bool dictatingLocked(const DictationCardState &state);

}  // namespace orvik::ui
