#include "ui/features/consent/consent_state.h"

namespace orvik::ui {

ConsentState::ConsentState(Storage &local, Clock now, QObject *parent)
    : QObject(parent), local_(local), now_(std::move(now)), record_(readConsentRecord(local))
{
}

bool ConsentState::questionWanted() const
{
    return askedFor_ || (!dismissed_ && consentQuestionDue(record_));
}

void ConsentState::announceQuestion(bool before)
{
    if (questionWanted() != before)
        Q_EMIT questionWantedChanged(questionWanted());
}

void ConsentState::askAgain()
{
    const bool before = questionWanted();
    askedFor_ = true;
    announceQuestion(before);
}

void ConsentState::dismiss()
{
    const bool before = questionWanted();
    askedFor_ = false;
    dismissed_ = true;
    announceQuestion(before);
}

void ConsentState::decide(bool usageAnalytics, bool crashReports)
{
    const bool before = questionWanted();
    // A store that cannot keep the record drops it; the answer still holds
    // for this run.
    record_ = decidedConsent(usageAnalytics, crashReports, now_());
    writeConsentRecord(local_, record_);
    askedFor_ = false;
    Q_EMIT recordChanged(record_);
    announceQuestion(before);
}

void ConsentState::reload()
{
    const bool before = questionWanted();
    record_ = readConsentRecord(local_);
    // The wipe took the answer away; an earlier close in this run does not
    // stand for an answer to the question that now comes back.
    dismissed_ = false;
    Q_EMIT recordChanged(record_);
    announceQuestion(before);
}

}  // namespace orvik::ui
