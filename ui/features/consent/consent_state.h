#pragma once
// When the reporting question is asked, and what answering it records. The
// question comes up at start while the user has never answered it under
// today's terms, unless they closed it during this run, and whenever they
// ask for it through "Privacy preferences".

#include "ui/core/base/storage.h"
#include "ui/features/consent/consent_record.h"

#include <QObject>

#include <functional>

namespace orvik::ui {

class ConsentState final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Reads the stored record.
    explicit ConsentState(Storage &local, Clock now = &QDateTime::currentDateTimeUtc, QObject *parent = nullptr);

    const ConsentRecord &record() const { return record_; }
    // Whether a decision is on record (the outside clients then start at
    // start-up under it).
    bool decided() const { return record_.decidedAt.has_value(); }
    // Whether the question should be on screen now.
    bool questionWanted() const;

    // "Privacy preferences": ask again, whatever is on record.
    void askAgain();
    // The question was closed without an answer: not asked again this run.
    void dismiss();
    // An answer: recorded with its time under today's terms.
    void decide(bool usageAnalytics, bool crashReports);
    // The stored record was removed (a local data wipe): the defaults apply
    // and the question is asked again.
    void reload();

Q_SIGNALS:
    // The question should appear or go.
    void questionWantedChanged(bool wanted);
    // A new record applies: the outside clients follow it.
    void recordChanged(const orvik::ui::ConsentRecord &record);

private:
    void announceQuestion(bool before);

    Storage &local_;
    Clock now_;
    ConsentRecord record_;
    bool askedFor_ = false;
    bool dismissed_ = false;
};

}  // namespace orvik::ui
