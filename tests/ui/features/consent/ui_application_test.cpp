// An exception that escapes an event handler: the application object
// reports it as an uncaught error and the event loop carries on.

#include "ui/features/consent/unhandled_errors.h"
#include "ui/ui_application.h"

#include <QDebug>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(UiApplication, AnEscapedExceptionIsReportedAndTheLoopGoesOn)
{
    QStringList warnings;
    static QStringList *sink = nullptr;
    sink = &warnings;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });

    int afterwards = 0;
    QTimer::singleShot(0, qApp, [] { throw std::logic_error("a handler gave up"); });
    QTimer::singleShot(0, qApp, [&] { ++afterwards; });
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    qInstallMessageHandler(nullptr);

    EXPECT_EQ(afterwards, 1) << "the loop carried on after the exception";
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("window.error"))) << qPrintable(warnings.front());
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("std::logic_error"))) << qPrintable(warnings.front());
    EXPECT_TRUE(warnings.front().contains(QStringLiteral("a handler gave up"))) << qPrintable(warnings.front());
}

}  // namespace

// This program's own main: the application object under test is the one
// the desktop app runs on.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    orvik::ui::UiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
