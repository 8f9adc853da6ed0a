// orvik-cli dictate against the real local backend: a spoken sentence in,
// its words out, whole and streamed.

#include "dictation_e2e.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using orvik::test::keyWordsFound;

// The same spoken file is dictated twice: once whole with the token on the command line, once
// streamed with the token read from standard input. Each time most key words must appear on
// standard output with nothing after the text.
TEST(CliDictation, SpokenWordsComeOutWholeAndStreamed)
{
    orvik::test::SpeakingBackend backend;
    if (!backend.speech())
        GTEST_SKIP() << "flite is not installed";
    QTemporaryDir dir;
    const QString speech = backend.writeSpeech(dir.path());

    // The streamed run takes its token from standard input, where other
    // users cannot read it.
    for (const QStringList &extra :
         {QStringList{"--token", backend.token()}, QStringList{"--streaming", "--token-file", "-"}}) {
        QProcess cli;
        cli.start(ORVIK_CLI_PATH, QStringList{"dictate", "--file", speech, "--backend", backend.url()} + extra);
        // Only the second argument list contains "-".
        if (extra.contains("-")) {
            cli.write(backend.token().toUtf8() + '\n');
            // Closing standard input ends the token read, so the CLI does not wait for more input.
            cli.closeWriteChannel();
        }
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), 0) << err.toStdString();
        // Allowing two missed key words keeps small recognition errors from failing the run.
        EXPECT_GE(keyWordsFound(out), orvik::test::kKeyWords - 2)
            << extra.join(' ').toStdString() << ": " << out.toStdString();
        EXPECT_FALSE(out.endsWith('\n')) << "exactly the delivered text";
    }
}

// Exit code 1 covers a refused token and a bad mode, which are sent to the backend. Code 2 covers
// a file or token file that cannot be read. In every case the message goes to standard error and
// standard output stays empty.
TEST(CliDictation, FailuresGoToStandardErrorWithAnExitCode)
{
    orvik::test::SpeakingBackend backend;
    if (!backend.speech())
        GTEST_SKIP() << "flite is not installed";
    QTemporaryDir dir;
    const QString speech = backend.writeSpeech(dir.path());
    const struct {
        QStringList args;
        int code;
        QString error;
    } cases[] = {
        {{"--file", speech, "--backend", backend.url(), "--token", "revoked"}, 1, "Sign in again, then retry."},
        {{"--file", dir.filePath("missing.wav"), "--token", "t"}, 2, "cannot read"},
        {{"--file", speech, "--token-file", dir.filePath("no-token")}, 2, "cannot read the token from"},
        {{"--file", speech, "--backend", backend.url(), "--token", "t", "--mode", "shout"}, 1, "mode"},
    };
    for (const auto &c : cases) {
        QProcess cli;
        cli.start(ORVIK_CLI_PATH, QStringList{"dictate"} + c.args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitCode(), c.code) << err.toStdString();
        // Only a part of the message is matched, so the rest of its wording can change.
        EXPECT_TRUE(err.contains(c.error)) << err.toStdString();
        EXPECT_TRUE(cli.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
