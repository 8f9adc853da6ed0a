// One Orvik per session, on a private session bus: the test process plays
// the running instance (a native layer on fakes that owns the name) and
// drives it from outside with orvik-cli, dbus-send and a second launch of the
// real app.

#include "src/shell/instance_service.h"

#include "src/shell/shell_commands.h"
#include "src/shell/tray_images.h"
#include "tests/src/shell/shell_fixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QProcess>

#include <gtest/gtest.h>

using namespace orvik;
using namespace std::chrono_literals;

namespace {

// Exit code and standard error of a finished program. The code is -1 when the program did not end
// within 30 s or did not exit normally.
struct Ended {
    int code = -1;
    QString err;
};

// Runs a program to its end while this process's event loop keeps going, so
// that the instance served here can answer it.
Ended run_to_end(const QString &program, const QStringList &arguments,
                 QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    // The offscreen platform lets the child run without a display. env is taken by value, so the
    // insert does not reach the caller's environment.
    QProcess process;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    const bool ended = test::spin_until([&] { return process.state() == QProcess::NotRunning; }, 30s);
    // On timeout the process is killed and reaped so that it does not outlive the QProcess, and
    // the error text names the program.
    if (!ended) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not end").arg(program)};
    }
    // A crash gives -1 instead of its exit code, so only a normal exit with code 0 passes the
    // tests' checks.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

Ended orvik_cli(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return run_to_end(QStringLiteral(ORVIK_CLI_PATH), arguments, env);
}

// Compares the current owner of the instance name with this connection's unique name, so it is
// true only while this process holds the name.
bool name_owned_by(const QDBusConnection &bus)
{
    return bus.interface()->serviceOwner(QString::fromLatin1(native::kInstanceBusName)).value() == bus.baseService();
}

// SetUp starts the shell and then claims the bus name. Each incoming request is appended to
// requests_ before it is carried out, so tests can compare what arrived with what it caused.
// TearDown drops the service and checks that the name has gone with it.
class RunningInstance : public test::ShellFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "runs under dbus-run-session";
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(native::tray_image(native::TrayImage::Idle))));
        native::install_shell_startup_steps(shell());
        ASSERT_TRUE(shell().start());
        service_ = std::make_unique<native::InstanceService>([this](native::InstanceRequest request) {
            requests_.push_back(request);
            native::perform_instance_request(shell(), request);
        });
        // Anything other than Owned stops the test, and the service's failure text explains why.
        ASSERT_EQ(service_->claim(), native::InstanceClaim::Owned) << service_->failure().toStdString();
        ASSERT_TRUE(name_owned_by(QDBusConnection::sessionBus()));
    }

    void TearDown() override
    {
        service_.reset();
        EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QString::fromLatin1(native::kInstanceBusName)))
            << "the name goes with the instance";
        QApplication::setWindowIcon(QIcon());
    }

    QWidget *main_window() { return shell().windows().find(QStringLiteral("main")); }

    std::unique_ptr<native::InstanceService> service_;
    std::vector<native::InstanceRequest> requests_;
};

// Each case runs one outside program, then checks that exactly one request arrived, which tray
// action the user interface heard (Show has none) and whether the main window is visible.
TEST_F(RunningInstance, RequestsFromOutsideBecomeTrayActionsOrShowTheWindow)
{
    using native::InstanceRequest;
    auto &actions = record("orvik:tray-action");
    const QString cli = QStringLiteral(ORVIK_CLI_PATH);
    const QString dbus_send = QStringLiteral("dbus-send");
    // --print-reply makes dbus-send wait for the method's reply, so its exit code reflects the
    // outcome of the call.
    const auto bus_call = [](const char *method) {
        return QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=com.orvik.desktop"), QStringLiteral("/com/orvik/desktop"),
                           QStringLiteral("com.orvik.desktop.") + QString::fromLatin1(method)};
    };
    const struct {
        QString program;
        QStringList arguments;
        InstanceRequest request;
        std::optional<QString> action;  // what the user interface hears
        bool shows_window;
    } cases[] = {
        {cli, {"toggle"}, InstanceRequest::Toggle, "toggle-recording", false},
        {cli, {"start"}, InstanceRequest::Start, "start-recording", false},
        {cli, {"stop"}, InstanceRequest::Stop, "stop-recording", false},
        {cli, {"show"}, InstanceRequest::Show, std::nullopt, true},
        {dbus_send, bus_call("ShowHistory"), InstanceRequest::ShowHistory, "view-history", true},
        {dbus_send, bus_call("ShowSettings"), InstanceRequest::ShowSettings, "view-settings", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Hiding the window and clearing both logs before each run ensures that whatever is seen
        // afterwards comes from this case alone.
        main_window()->hide();
        actions.clear();
        requests_.clear();
        const Ended run = run_to_end(c.program, c.arguments);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        // requests_ is checked as soon as the program ends, so the request must have reached the
        // service by the time the outside program exits.
        EXPECT_EQ(requests_, std::vector<InstanceRequest>{c.request});
        // Tray actions are events that can arrive after the program ends, so the test waits only
        // when one is expected. For Show the next line checks that the list stays empty.
        if (c.action) {
            EXPECT_TRUE(test::spin_until([&] { return !actions.empty(); }));
        }
        EXPECT_EQ(actions, c.action ? std::vector<QJsonValue>{*c.action} : std::vector<QJsonValue>{});
        EXPECT_EQ(main_window()->isVisible(), c.shows_window);
    }
}

TEST_F(RunningInstance, ASecondLaunchOfTheAppShowsTheFirstAndEnds)
{
    main_window()->hide();
    const Ended second = run_to_end(QStringLiteral(ORVIK_APP_PATH), {});
    EXPECT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QLatin1StringView("Orvik is already running"))) << second.err.toStdString();
    EXPECT_EQ(requests_, std::vector<native::InstanceRequest>{native::InstanceRequest::Show});
    EXPECT_TRUE(main_window()->isVisible());
    EXPECT_TRUE(name_owned_by(QDBusConnection::sessionBus())) << "the first instance keeps the name";
}

// A plain TEST with no instance running, so nobody owns the name. A reachable bus without the name
// gives "not running", while a bus address that leads nowhere gives "no session bus". Both exit
// with code 1.
TEST(InstanceService, OrvikCliWithoutARunningAppFailsAndSaysWhy)
{
    ASSERT_FALSE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(native::kInstanceBusName)));
    QProcessEnvironment no_bus = QProcessEnvironment::systemEnvironment();
    no_bus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    const struct {
        const char *command;
        QProcessEnvironment env;
        QString error;
    } cases[] = {
        {"toggle", QProcessEnvironment::systemEnvironment(), QStringLiteral("Orvik is not running\n")},
        {"show", QProcessEnvironment::systemEnvironment(), QStringLiteral("Orvik is not running\n")},
        {"toggle", no_bus, QStringLiteral("cannot reach Orvik: no session bus")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const Ended run = orvik_cli({QString::fromLatin1(c.command)}, c.env);
        EXPECT_EQ(run.code, 1);
        // contains is used rather than equality, so other output on standard error does not fail
        // the check.
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }
}

}  // namespace
