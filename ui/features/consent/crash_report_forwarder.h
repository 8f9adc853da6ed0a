#pragma once
// The crash reports the native layer kept from earlier runs: sent once the
// user has allowed crash reports and the crash-report client runs, deleted
// once the user has answered otherwise. A report the service did not take
// stays for the next start; before any answer, every report waits.

#include "bridge/bridge.h"
#include "ui/features/consent/consent_record.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

namespace orvik::ui {

class ReportingClient;

class CrashReportForwarder final : public QObject {
    Q_OBJECT
public:
    // `bridge` may be null (no native layer, no reports).
    CrashReportForwarder(bridge::Bridge *bridge, ReportingClient &reporting, QObject *parent = nullptr);

    // Goes through the kept reports under `record`. A call while a round is
    // running runs one more round after it, under the newest record.
    void forward(const ConsentRecord &record);

Q_SIGNALS:
    // A round is over: `sent` reports went to the service, `deleted` were
    // removed unsent.
    void roundFinished(int sent, int deleted);

private:
    QCoro::Task<> run();

    bridge::Bridge *bridge_;
    QPointer<ReportingClient> reporting_;
    ConsentRecord record_;
    bool running_ = false;
    bool again_ = false;
};

}  // namespace orvik::ui
