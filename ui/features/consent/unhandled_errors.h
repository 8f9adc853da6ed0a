#pragma once
// Errors that nobody caught: an exception that escaped an event handler or
// a coroutine started without anyone waiting for it. They go to the
// reporting client of the main window while there is one (which does
// nothing without consent), and to the console in any case.

#include <QCoroTask>
#include <QString>

#include <exception>

namespace orvik::ui {

class ReportingClient;

// The client uncaught errors go to; null for none. The main window sets its
// own while it exists.
void setUnhandledErrorReporter(ReportingClient *client);
ReportingClient *unhandledErrorReporter();

// Reports `error` with the tag "source" = `source`.
void reportUnhandledError(std::exception_ptr error, const QString &source);

// The type name and message of an exception ("std::runtime_error", its
// what()); for anything but a std::exception the message is empty.
struct DescribedError {
    QString type;
    QString message;
};
DescribedError describeError(std::exception_ptr error);

// Runs a coroutine that nobody waits for. What it throws is reported as an
// unhandled rejection instead of vanishing with its frame.
void runDetached(QCoro::Task<> task);

}  // namespace orvik::ui
