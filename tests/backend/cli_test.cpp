// The orvik-backend program itself: it starts, says where it listens, and
// its command-line tools reach the running server.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace orvik::backend::testing {
namespace {

// exit_code stays -1 when the command could not be started or did not end with a normal exit.
struct CommandRun {
    int exit_code = -1;
    std::string output;
};

// Appending 2>&1 merges stderr into output, so tests can search the tools' error messages.
CommandRun run(const std::string &command)
{
    CommandRun result;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // pclose gives a wait status; a death by signal is not a normal exit and is reported as -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class BackendProgram : public ::testing::Test {
protected:
    // Starts the real executable on a fresh data directory with port 0 and learns its URL from the
    // first line it prints to stdout.
    void SetUp() override
    {
        dir_ = make_temp_dir();
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(ORVIK_BACKEND_EXE, ORVIK_BACKEND_EXE, "--data", (dir_ / "data").c_str(), "--port", "0",
                  static_cast<char *>(nullptr));
            // Reached only if execl fails; _exit leaves the child without running the parent's
            // cleanup.
            _exit(127);
        }
        // The parent closes its write end so fgets sees end of file if the child exits without
        // printing.
        close(out[1]);
        FILE *stream = fdopen(out[0], "r");
        char line[256] = {};
        ASSERT_TRUE(fgets(line, sizeof line, stream)) << "orvik-backend printed nothing";
        fclose(stream);
        const std::string text = line;
        const std::string prefix = "orvik-backend listening on ";
        ASSERT_TRUE(text.starts_with(prefix)) << text;
        // Keeps the text after the prefix up to, but not including, the trailing newline.
        url_ = text.substr(prefix.size(), text.find_last_not_of("\n") + 1 - prefix.size());
    }

    void TearDown() override
    {
        // pid_ is still -1 when SetUp stopped before forking, so nothing is signalled then;
        // otherwise SIGTERM must lead to exit status 0.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no clean exit on SIGTERM";
        }
        std::filesystem::remove_all(dir_);
    }

    std::string tool(const std::string &args) const
    {
        // Each tool runs against the same data directory as the running server, which is how it
        // reaches that server; the path is single-quoted for the shell.
        return std::string(ORVIK_BACKEND_EXE) + " " + args + " --data '" + (dir_ / "data").string() + "'";
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    std::string url_;
};

TEST_F(BackendProgram, ServesAndItsToolsReachIt)
{
    httplib::Client client(url_);
    const auto ready = client.Get("/ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);

    const auto reg =
        client.Post("/api/auth/devices/register",
                    R"({"email":"ada@example.com","device_name":"PC","platform":"linux"})", "application/json");
    ASSERT_TRUE(reg && reg->status == 200);
    // The first device of a new account gets a usable session token straight away.
    const std::string token = nlohmann::json::parse(reg->body)["session_token"];

    const CommandRun pushed = run(tool("push --text 'Hello from the phone' --device Pixel"));
    EXPECT_EQ(pushed.exit_code, 0) << pushed.output;
    const auto history = client.Get("/api/desktop/history", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(history);
    EXPECT_NE(history->body.find("Hello from the phone"), std::string::npos);

    const auto code = client.Post("/api/telegram/link/code", {{"Authorization", "Bearer " + token}}, "", "text/plain");
    ASSERT_TRUE(code && code->status == 200);
    const std::string link_code = nlohmann::json::parse(code->body)["code"];
    const CommandRun linked = run(tool("telegram-link " + link_code + " --username ada"));
    EXPECT_EQ(linked.exit_code, 0) << linked.output;
    // A link code works once, so reusing it makes the tool exit with 1.
    const CommandRun again = run(tool("telegram-link " + link_code));
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("Unknown or expired link code"), std::string::npos) << again.output;

    // A second device for the account waits until the owner confirms it.
    const auto second =
        client.Post("/api/auth/devices/register",
                    R"({"email":"ADA@example.com","device_name":"Desk","platform":"linux"})", "application/json");
    // The upper-case email still names the existing account, so this registration becomes a
    // pending second device.
    ASSERT_TRUE(second && second->status == 200);
    const std::string waiting = nlohmann::json::parse(second->body)["session_token"];
    const httplib::Headers waiting_auth{{"Authorization", "Bearer " + waiting}};
    EXPECT_EQ(client.Get("/api/me", waiting_auth)->status, 401);
    // confirm without arguments confirms the waiting sign-in and prints that device's quoted name.
    const CommandRun confirmed = run(tool("confirm"));
    EXPECT_EQ(confirmed.exit_code, 0) << confirmed.output;
    EXPECT_NE(confirmed.output.find("\"Desk\""), std::string::npos) << confirmed.output;
    EXPECT_EQ(client.Get("/api/me", waiting_auth)->status, 200);
    // With nothing pending any more, confirm exits with 1.
    const CommandRun nothing = run(tool("confirm --email ada@example.com"));
    EXPECT_EQ(nothing.exit_code, 1);
    EXPECT_NE(nothing.output.find("No sign-in is waiting"), std::string::npos) << nothing.output;

    // The tools' secret is readable by its owner only.
    const auto perms = std::filesystem::status(dir_ / "data" / "admin-token").permissions();
    // Masks out every group and other bit, so the comparison passes only when the owner bits alone
    // remain.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

// Exit code 2 marks a usage error (a port above 65535, an unknown flag, missing or extra
// arguments), 1 a well-formed command that fails, such as a missing data directory, and 0 a --help
// request.
TEST(BackendCommandLine, ReportsMistakes)
{
    const struct {
        const char *args;
        int exit_code;
    } cases[] = {
        {"--port 70000", 2},  {"--frobnicate", 2},        {"push", 2},
        {"telegram-link", 2}, {"confirm dev_1 dev_2", 2}, {"push --text hi --data /nonexistent/orvik", 1},
        {"--help", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(std::string(ORVIK_BACKEND_EXE) + " " + c.args).exit_code, c.exit_code) << c.args;
}

}  // namespace
}  // namespace orvik::backend::testing
