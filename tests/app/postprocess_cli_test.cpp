// orvik-cli postprocess as users run it: the processed text alone on
// standard output, the language change and errors on standard error.

#include "tests/support/qt_printers.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs orvik-cli with "postprocess" put before the given arguments; nothing is written to its
// standard input.
CliRun postprocess(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(ORVIK_CLI_PATH), QStringList{QStringLiteral("postprocess")} + arguments);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(PostprocessCli, PrintsExactlyTheProcessedText)
{
    QTemporaryDir dir;
    const QString snippets = dir.filePath(QStringLiteral("snippets.json"));
    QFile file(snippets);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One valid snippet and one malformed entry; every case is expected to succeed, so the
    // malformed entry is passed over without an error.
    file.write(R"([{"trigger":"sign off","expansion":"Best,\nDana"},{"bad":1}])");
    file.close();

    // Spoken "comma" and "period" become punctuation, and separate words are joined with spaces. A
    // spoken language switch drops the phrase and reports the new code on stderr, while an
    // explicit --language, matched regardless of case, drops it with no report. "--" ends the
    // options, and the text is printed with no trailing newline.
    const struct {
        QStringList args;
        QString out;
        QString err;
    } cases[] = {
        {{"Buy milk comma eggs period"}, "Buy milk, eggs.", ""},
        {{"Switch", "language", "to", "Hebrew,", "שלום"}, "שלום", "language: he\n"},
        {{"--language", "HE", "Switch language to Hebrew, שלום"}, "שלום", ""},
        {{"--no-voice-commands", "Buy milk comma eggs"}, "Buy milk comma eggs", ""},
        {{"--snippets", snippets, "thanks comma sign off"}, "thanks, Best,\nDana", ""},
        {{"--", "--looks like an option"}, "--looks like an option", ""},
    };
    for (const auto &c : cases) {
        const CliRun r = postprocess(c.args);
        EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
    }
}

TEST(PostprocessCli, RefusesBadInputWithoutOutput)
{
    QTemporaryDir dir;
    const QString notJson = dir.filePath(QStringLiteral("bad.json"));
    QFile file(notJson);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A single object, not an array, so reading succeeds but the content is refused.
    file.write("{\"trigger\":\"x\"}");
    file.close();

    // Unreadable or wrongly shaped input and bad option values exit 1; no text or an unknown
    // option is a usage error, exit 2. In every case stdout stays empty and stderr begins with the
    // expected message.
    const struct {
        QStringList args;
        int code;
        QString errorStart;
    } cases[] = {
        {{"--snippets", dir.filePath(QStringLiteral("missing.json")), "text"},
         1,
         "orvik-cli postprocess: cannot read "},
        {{"--snippets", notJson, "text"}, 1, "orvik-cli postprocess: " + notJson + " must hold a JSON array"},
        {{"--language", "xx", "text"},
         1,
         "orvik-cli postprocess: --language must be one of: auto, en, he, ru, es, fr, de, pt, zh, ja"},
        {{"--language"}, 1, "orvik-cli postprocess: --language needs a value"},
        {{}, 2, "usage: orvik-cli postprocess"},
        {{"--frobnicate", "text"}, 2, "usage: orvik-cli postprocess"},
    };
    for (const auto &c : cases) {
        const CliRun r = postprocess(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, QString()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.errorStart)) << r.err.toStdString();
    }
}
