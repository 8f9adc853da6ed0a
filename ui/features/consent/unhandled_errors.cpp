/*
 * Holds one process-wide pointer to the reporting client and sends every uncaught exception to the
 * console and, while that pointer is set, to captureException with a "source" tag. describeError
 * rethrows the stored exception to learn its dynamic type and message. runDetached wraps a task so
 * that whatever it throws is reported under "unhandledrejection". The QPointer turns null when the
 * client object is destroyed, so later errors reach the console only.
 */
#include "ui/features/consent/unhandled_errors.h"

#include "ui/features/consent/reporting_client.h"

#include <QDebug>
#include <QPointer>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace orvik::ui {
namespace {

QPointer<ReportingClient> &reporter()
{
    // Function-local static, created on first use by either setter or reader.
    static QPointer<ReportingClient> current;
    return current;
}

QString demangled(const std::type_info *type)
{
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free; on failure status is nonzero and the
    // raw mangled name is used instead.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
}

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(std::current_exception(), QStringLiteral("unhandledrejection"));
    }
}

}  // namespace

void setUnhandledErrorReporter(ReportingClient *client)
{
    reporter() = client;
}

ReportingClient *unhandledErrorReporter()
{
    return reporter();
}

DescribedError describeError(std::exception_ptr error)
{
    if (!error)
        return {QStringLiteral("unknown"), QString()};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return {demangled(&typeid(e)), QString::fromUtf8(e.what())};
    } catch (...) {
        // Inside catch (...) this gives the type of the exception being handled, so even non-std
        // exceptions get a type name.
        return {demangled(abi::__cxa_current_exception_type()), QString()};
    }
}

void reportUnhandledError(std::exception_ptr error, const QString &source)
{
    const DescribedError described = describeError(error);
    qWarning().noquote() << "uncaught error (" + source + "):" << described.type << described.message;
    if (ReportingClient *client = reporter())
        client->captureException(described.type, described.message, {{QStringLiteral("source"), source}});
}

void runDetached(QCoro::Task<> task)
{
    guarded(std::move(task));
}

}  // namespace orvik::ui
