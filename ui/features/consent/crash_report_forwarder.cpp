/*
 * Sends or removes the crash reports the native layer kept, going by the newest consent record.
 * forward stores the record and starts a round unless one is running. A round asks the bridge for
 * the pending reports; each one is handed to the reporting client, left in place, or removed
 * unsent. Every report that was sent or removed is then discarded through the bridge.
 */
#include "ui/features/consent/crash_report_forwarder.h"

#include "ui/core/service/bridge_call.h"
#include "ui/features/consent/reporting_client.h"

#include <QDebug>
#include <QJsonArray>

namespace orvik::ui {

CrashReportForwarder::CrashReportForwarder(bridge::Bridge *bridge, ReportingClient &reporting, QObject *parent)
    : QObject(parent), bridge_(bridge), reporting_(&reporting)
{
}

void CrashReportForwarder::forward(const ConsentRecord &record)
{
    // Stored before the checks, so a round already running sees even an undecided record at its
    // next report.
    record_ = record;
    if (!bridge_ || !record.decidedAt)
        return;
    // Only one round runs at a time; a call in the meantime just asks for one more round.
    if (running_) {
        again_ = true;
        return;
    }
    run();
}

QCoro::Task<> CrashReportForwarder::run()
{
    running_ = true;
    QPointer<CrashReportForwarder> self(this);
    do {
        again_ = false;
        int sent = 0;
        int deleted = 0;
        const bridge::Result pending = co_await invokeCommand(*bridge_, QStringLiteral("orvik_crash_reports_pending"));
        if (!self)
            co_return;
        if (!pending) {
            qWarning().noquote() << "could not read kept crash reports:" << pending.error();
        } else {
            for (const QJsonValue &value : pending->toArray()) {
                const QJsonObject report = value.toObject();
                const QString id = report.value(QLatin1StringView("id")).toString();
                if (id.isEmpty())
                    continue;
                // The answer may have changed while the last report was on
                // its way: each report goes by the newest one.
                const bool allowed = record_.decidedAt && record_.crashReportsOptedIn;
                if (allowed && reporting_ && reporting_->crashReports()) {
                    const bool accepted = co_await reporting_->sendNativeCrash(report);
                    if (!self)
                        co_return;
                    if (!accepted)
                        continue;  // kept for the next start
                    ++sent;
                } else if (!record_.decidedAt) {
                    continue;
                } else {
                    // An answer exists but nothing was sent, so the report is removed unsent.
                    ++deleted;
                }
                QJsonObject which;
                which.insert(QStringLiteral("id"), id);
                const bridge::Result discarded =
                    co_await invokeCommand(*bridge_, QStringLiteral("orvik_crash_report_discard"), which);
                if (!self)
                    co_return;
                if (!discarded)
                    qWarning().noquote() << "could not remove crash report" << id << discarded.error();
            }
        }
        Q_EMIT roundFinished(sent, deleted);
    } while (again_);
    running_ = false;
}

}  // namespace orvik::ui
