// The Debian package as a user gets it: packed by CPack from this build
// tree, unpacked into a temporary root with dpkg-deb, and its programs run
// from there against each other.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>

namespace {

// Generous: packing strips and compresses the programs on a busy machine.
constexpr int kProcessLimitMs = 300000;

// The outcome of one run: the exit code, or -1 when the program did not finish or did not exit
// normally, with its output read as UTF-8.
struct Finished {
    int code = -1;
    QString out;
    QString err;
};

// Waits up to kProcessLimitMs. A program that cannot start also lands in the timeout branch, which
// gives -1, drops any output and reports the QProcess error text instead.
Finished runToEnd(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(kProcessLimitMs))
        return {-1, {}, QStringLiteral("%1 did not finish: %2").arg(program, process.errorString())};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Half a second of a 440 Hz tone, 16 kHz mono 16-bit WAV.
void writeTone(const QString &path)
{
    constexpr int kRate = 16000;
    constexpr int kSamples = kRate / 2;
    QFile file(path);
    // A failed ASSERT leaves only this function, so the caller goes on with whatever file exists.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 36 header bytes plus the data. Here that
    // is 36 + 8000 × 2 = 16036.
    out << quint32(36 + kSamples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // fmt chunk: 16 bytes long, PCM (1), mono (1), 16000 Hz, 32000 bytes a second, 2-byte frames,
    // 16 bits a sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(kSamples * 2);
    for (int i = 0; i < kSamples; ++i)
        out << qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
}

// Packed and unpacked once for the whole program: packing takes tens of
// seconds.
class DebianPackage : public testing::Test {
protected:
    // Each step runs only if the one before it succeeded. The first failure is kept in problem_
    // and the rest are skipped, so every test then fails with that reason in SetUp.
    static void SetUpTestSuite()
    {
        // Owned here and deleted in TearDownTestSuite. The temporary directory, with the package
        // and the unpacked tree, goes with it.
        work_ = new QTemporaryDir;
        const QString out = work_->filePath(QStringLiteral("out"));
        const Finished packed = runToEnd(QStringLiteral(ORVIK_CPACK),
                                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                          QStringLiteral(ORVIK_CPACK_CONFIG), QStringLiteral("-B"), out});
        if (packed.code != 0) {
            problem_ = QStringLiteral("cpack failed: ") + packed.out + packed.err;
            return;
        }
        // Exactly one package is expected. A leftover or extra orvik_*.deb in the output directory
        // fails the suite.
        const QStringList debs = QDir(out).entryList({QStringLiteral("orvik_*.deb")}, QDir::Files);
        if (debs.size() != 1) {
            problem_ = QStringLiteral("cpack made %1 packages: %2").arg(debs.size()).arg(debs.join(u' '));
            return;
        }
        const QString deb = QDir(out).filePath(debs.first());
        // root({}) is the bare "root" directory, which dpkg-deb creates and fills.
        const Finished unpacked = runToEnd(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root({})});
        // With no field names given, dpkg-deb prints every control field as "Name: value".
        const Finished fields = runToEnd(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb});
        if (unpacked.code != 0 || fields.code != 0) {
            problem_ = QStringLiteral("dpkg-deb failed: ") + unpacked.err + fields.err;
            return;
        }
        for (const QString &line : fields.out.split(u'\n')) {
            const qsizetype colon = line.indexOf(u':');
            // Indented lines continue a multi-line field and are dropped, as are lines without a
            // colon or starting with one. For example, "Depends: libc6, libqt6core6" gives the key
            // "Depends" and the value "libc6, libqt6core6".
            if (colon > 0 && !line.startsWith(u' '))
                control_.insert(line.left(colon), line.mid(colon + 1).trimmed());
        }
    }

    static void TearDownTestSuite()
    {
        delete work_;
        work_ = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp stops googletest from running the test body.
        if (!problem_.isEmpty())
            GTEST_FAIL() << problem_.toStdString();
    }

    // Appends a package path to the unpacked root, for example "/usr/bin/orvik" to
    // ".../root/usr/bin/orvik".
    static QString root(const QString &path) { return work_->filePath(QStringLiteral("root")) + path; }
    static QString work(const QString &name) { return work_->filePath(name); }
    // A field the package lacks reads as an empty string.
    static QString field(const QString &name) { return control_.value(name); }

private:
    static inline QTemporaryDir *work_ = nullptr;
    static inline QString problem_;                  // why packing failed, if it did
    static inline QHash<QString, QString> control_;  // the package's control fields
};

TEST_F(DebianPackage, HoldsTheInstallTreeWithDependenciesFromTheLibraryScan)
{
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("orvik"));
    // Hyphens in the build's version become tildes, so "1.2.0-rc1" must appear as "1.2.0~rc1".
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(ORVIK_VERSION_TEXT).replace(u'-', u'~'));
    const QString depends = field(QStringLiteral("Depends"));
    // Only substrings are checked, so names carrying a version suffix or constraint still match.
    for (const char *package : {"libqt6core6", "libavformat", "libpocketsphinx", "pocketsphinx-en-us"})
        EXPECT_TRUE(depends.contains(QLatin1StringView(package)))
            << package << " missing from " << depends.toStdString();
    // The figure for the size budget, in KiB.
    std::cout << "installed size: " << field(QStringLiteral("Installed-Size")).toStdString() << " KiB\n";
    // Also stored as a property in googletest's XML report, where it can be read back later.
    RecordProperty("installed_size_kib", field(QStringLiteral("Installed-Size")).toStdString());

    const struct {
        const char *path;
        bool executable;
    } files[] = {
        {"/usr/bin/orvik", true},
        {"/usr/bin/orvik-cli", true},
        {"/usr/bin/orvik-backend", true},
        {"/usr/lib/orvik/orvik-media.so", false},
        {"/usr/lib/orvik/orvik-cli-core", true},
        {"/usr/lib/orvik/orvik-cli-desktop", true},
        {"/usr/share/applications/com.orvik.desktop.desktop", false},
        {"/usr/share/metainfo/com.orvik.desktop.metainfo.xml", false},
        {"/usr/share/icons/hicolor/16x16/apps/com.orvik.desktop.png", false},
        {"/usr/share/icons/hicolor/256x256/apps/com.orvik.desktop.png", false},
        {"/usr/share/man/man1/orvik.1.gz", false},
        {"/usr/share/man/man1/orvik-cli.1.gz", false},
        {"/usr/share/man/man1/orvik-backend.1.gz", false},
        {"/usr/share/doc/orvik/copyright", false},
        {"/usr/share/doc/orvik/changelog.gz", false},
    };
    for (const auto &file : files) {
        const QFileInfo info(root(QString::fromLatin1(file.path)));
        EXPECT_TRUE(info.isFile()) << file.path;
        // Both directions are checked: a data file marked executable fails as well as a program
        // that is not.
        EXPECT_EQ(info.isExecutable(), file.executable) << file.path;
    }
    // /usr is shared with every other program: an update must never take it
    // for Orvik's own tree.
    EXPECT_FALSE(QFileInfo::exists(root(QStringLiteral("/usr/lib/orvik/install-tree"))));
}

TEST_F(DebianPackage, ProgramsRunFromTheUnpackedRoot)
{
    const Finished version = runToEnd(root(QStringLiteral("/usr/bin/orvik-cli")), {QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("Orvik " ORVIK_VERSION_TEXT "\n"));

    // The backend on a free loopback port; it prints its address once it
    // listens. QProcess stops it when the test ends early.
    QProcess backend;
    backend.start(
        root(QStringLiteral("/usr/bin/orvik-backend")),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), work(QStringLiteral("backend"))});
    QString url;
    // Each wait lasts up to the limit. The URL is the last space-separated word of the listening
    // line, and earlier output lines are read and ignored.
    while (url.isEmpty()) {
        if (!backend.canReadLine() && !backend.waitForReadyRead(kProcessLimitMs))
            GTEST_FAIL() << "orvik-backend did not start: " << backend.readAllStandardError().toStdString();
        while (backend.canReadLine()) {
            const QString line = QString::fromUtf8(backend.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("orvik-backend listening on ")))
                url = line.section(u' ', -1);
        }
    }

    QNetworkAccessManager network;
    // Declared after the network manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> ready(network.get(QNetworkRequest(QUrl(url + QStringLiteral("/ready")))));
    QSignalSpy answered(ready.get(), &QNetworkReply::finished);
    // The isFinished check covers a reply that completed before the spy was attached.
    ASSERT_TRUE(ready->isFinished() || answered.wait(kProcessLimitMs));
    EXPECT_EQ(ready->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(ready->readAll().contains("\"service\":\"orvik-backend\""));

    // A recording through the installed orvik-cli: it decodes the file with
    // the codec module of the same tree and uploads it to the installed
    // backend, which turns the unknown session away.
    const QString tone = work(QStringLiteral("tone.wav"));
    writeTone(tone);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's library debug category makes each plugin load show on stderr, which is what the module
    // check below reads.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.core.library.debug=true"));
    const Finished dictated =
        runToEnd(root(QStringLiteral("/usr/bin/orvik-cli")),
                 {QStringLiteral("dictate"), QStringLiteral("--file"), tone, QStringLiteral("--backend"), url,
                  QStringLiteral("--token"), QStringLiteral("unknown")},
                 environment);
    // The unknown token is turned away by the backend, so the command ends with 1 and asks the
    // user to sign in again.
    EXPECT_EQ(dictated.code, 1);
    EXPECT_TRUE(dictated.err.contains(QStringLiteral("Sign in again"))) << dictated.err.toStdString();
    // The log names the module by its quoted absolute path, which proves it was loaded from the
    // unpacked tree and not from somewhere else on the system.
    const QString module = QLatin1Char('"') + root(QStringLiteral("/usr/lib/orvik/orvik-media.so")) + QLatin1Char('"');
    EXPECT_TRUE(dictated.err.contains(module + QStringLiteral(" loaded library"))) << dictated.err.toStdString();

    // An upload through invoke runs in the core part of the same tree.
    const QByteArray upload = QStringLiteral(R"({"audioBase64":"AAAA","mimeType":"audio/wav","mode":"transcribe_only",)"
                                             R"("targetLanguage":"en","copyToClipboard":false,"storeHistory":false,)"
                                             R"("backendUrl":"%1","authToken":"unknown"})")
                                  .arg(url)
                                  .toUtf8();
    const Finished invoked =
        runToEnd(root(QStringLiteral("/usr/bin/orvik-cli")),
                 {QStringLiteral("invoke"), QStringLiteral("transcribe_microphone_audio"), QString::fromUtf8(upload)});
    // The core part reports the backend's HTTP 401 on stderr and exits with 1.
    EXPECT_EQ(invoked.code, 1);
    EXPECT_TRUE(invoked.err.contains(QStringLiteral("401"))) << invoked.err.toStdString();

    // After the termination request the backend must still end normally with code 0.
    backend.terminate();
    ASSERT_TRUE(backend.waitForFinished(kProcessLimitMs));
    EXPECT_EQ(backend.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(backend.exitCode(), 0) << backend.readAllStandardError().toStdString();
}

TEST_F(DebianPackage, DesktopEntryAndMetainfoPassTheirValidators)
{
    const struct {
        const char *tool;
        QStringList arguments;
        const char *file;
    } validators[] = {
        {"desktop-file-validate", {}, "/usr/share/applications/com.orvik.desktop.desktop"},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic")},
         "/usr/share/metainfo/com.orvik.desktop.metainfo.xml"},
    };
    int ran = 0;
    for (const auto &validator : validators) {
        // A validator that is not installed is passed over; ran counts the ones that actually ran.
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(validator.tool));
        if (tool.isEmpty())
            continue;
        ++ran;
        const Finished checked =
            runToEnd(tool, validator.arguments + QStringList{root(QString::fromLatin1(validator.file))});
        EXPECT_EQ(checked.code, 0) << validator.tool << ": " << (checked.out + checked.err).toStdString();
        // Both print nothing but a success line when they find nothing to say.
        EXPECT_FALSE(checked.out.contains(QStringLiteral("warning"), Qt::CaseInsensitive) ||
                     checked.out.contains(QStringLiteral("error"), Qt::CaseInsensitive))
            << validator.tool << ": " << checked.out.toStdString();
    }
    // The test is skipped, not passed, when neither tool could check anything.
    if (ran == 0)
        GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
}

}  // namespace
