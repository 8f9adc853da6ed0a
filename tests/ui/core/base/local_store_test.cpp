// The local store keeps its keys across restarts and never fails a caller.

#include "ui/core/base/local_store.h"

#include "tests/support/qt_printers.h"
#include "tests/support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace orvik::ui;

namespace {

// Each test gets its own temporary folder; the store's path is under a "nested" folder that does
// not exist yet, so the store must create it.
class LocalStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("nested/local_storage.json")); }
    // A store that set and removed some keys, closed as at the end of a run.
    void runOnce() const
    {
        LocalStore store(path());
        store.setItem(QStringLiteral("a"), QStringLiteral("one"));
        store.setItem(QStringLiteral("b"), QStringLiteral("שלום, мир"));
        // Overwriting "a" and removing "gone" check that only the final value of each key is kept;
        // the Hebrew and Cyrillic text checks that non-Latin text survives the round trip.
        store.setItem(QStringLiteral("a"), QStringLiteral("two"));
        store.setItem(QStringLiteral("gone"), QStringLiteral("x"));
        store.removeItem(QStringLiteral("gone"));
    }
};

}  // namespace

TEST_F(LocalStoreTest, KeepsChangesAcrossRestarts)
{
    runOnce();
    LocalStore reopened(path());
    EXPECT_EQ(reopened.getItem(QStringLiteral("a")), QStringLiteral("two"));
    EXPECT_EQ(reopened.getItem(QStringLiteral("b")), QStringLiteral("שלום, мир"));
    // A key removed before the store closed reads as absent after reopening.
    EXPECT_EQ(reopened.getItem(QStringLiteral("gone")), std::nullopt);
}

TEST_F(LocalStoreTest, WritesOneJsonObjectOfTextsAndNoTemporaryFile)
{
    runOnce();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.value(QStringLiteral("a")).toString(), QStringLiteral("two"));
    // The folder holds only the final file, so nothing written beside it during saving is left
    // over.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files),
              QStringList{QStringLiteral("local_storage.json")});
}

TEST_F(LocalStoreTest, OnlyItsOwnerCanReadTheFileOrTheFolderItCreated)
{
    // Under umask 022, default modes would be 0644 and 0755; expecting 0600 and 0700 shows the
    // store sets the modes itself. The umask is restored so later tests see the usual mask.
    const mode_t saved = ::umask(022);
    {
        LocalStore store(path());
        store.setItem(QStringLiteral("k"), QStringLiteral("v"));
    }
    ::umask(saved);
    const auto mode = [](const QString &p) {
        struct stat st {};
        // Returns the permission bits, or 01000 when stat fails, a value that matches no expected
        // mode, so a missing path fails the check.
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    EXPECT_EQ(mode(path()), 0600u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("nested"))), 0700u);
}

TEST_F(LocalStoreTest, DamagedFileStartsEmptyAndIsReplacedOnTheNextChange)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // Invalid JSON, a JSON array and an object holding a number are each read as an empty store.
    for (const QByteArray &damaged : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"n\": 5}")}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();

        LocalStore store(path());
        EXPECT_TRUE(store.keys().isEmpty()) << damaged.constData();
        store.setItem(QStringLiteral("k"), QStringLiteral("v"));
        // The flush writes the change before the store is reopened below.
        store.flush();
        EXPECT_EQ(LocalStore(path()).getItem(QStringLiteral("k")), QStringLiteral("v"));
    }
}

TEST_F(LocalStoreTest, UnwritableLocationKeepsWorkingInMemory)
{
    // The directory the file should live in is a plain file.
    QFile blocker(dir.filePath(QStringLiteral("nested")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LocalStore store(path());
    store.setItem(QStringLiteral("k"), QStringLiteral("v"));
    store.flush();
    EXPECT_EQ(store.getItem(QStringLiteral("k")), QStringLiteral("v"));
    // A second store on the same path finds nothing, so the value lived only in memory.
    EXPECT_EQ(LocalStore(path()).getItem(QStringLiteral("k")), std::nullopt);
}

// The log lines of one stretch of a test.
class CapturedLog {
public:
    // Clears the shared list and routes every Qt message into it; the destructor puts back Qt's
    // own handler. The list is static, so only one capture can run at a time.
    CapturedLog()
    {
        lines().clear();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines() << line; });
    }
    ~CapturedLog() { qInstallMessageHandler(nullptr); }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
};

TEST(LocalStoreOnAFullDisk, KeepsThePreviousFileAndWritesTheChangeOnceThereIsRoomAgain)
{
    // Both cases end with a write after space is freed: the first through another setItem, the
    // second only through the store's destruction when its scope closes.
    const struct {
        const char *name;
        std::function<void(LocalStore &)> afterFreeingSpace;
    } cases[] = {
        {"the next change writes it",
         [](LocalStore &store) { store.setItem(QStringLiteral("x"), QStringLiteral("y")); }},
        // Nothing else changes before the app quits: the change must not be
        // lost only because nothing came after it.
        {"quitting writes it", [](LocalStore &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A 64 KiB disk, which the 8000-character snippet below cannot fit on once the rest of the
        // disk is filled.
        orvik::test::SmallDisk disk(64 * 1024);
        ORVIK_MOUNT_SMALL_DISK(disk);
        const QString path = disk.path() + QStringLiteral("/com.orvik.desktop/local_storage.json");
        const QString snippet(8000, QLatin1Char('s'));
        {
            LocalStore store(path);
            store.setItem(QStringLiteral("theme"), QStringLiteral("dark"));
            store.flush();
            const QByteArray before = orvik::test::SmallDisk::read(path);
            ASSERT_FALSE(before.isEmpty());
            ASSERT_GT(disk.fill(), 0);

            {
                CapturedLog log;
                store.setItem(QStringLiteral("snippet"), snippet);
                store.flush();
                // At least one log line is required, and every line must begin with "local store
                // not written".
                ASSERT_FALSE(log.lines().isEmpty()) << "a write the disk refused is no success";
                for (const QString &line : log.lines())
                    EXPECT_TRUE(line.startsWith(QStringLiteral("local store not written"))) << qPrintable(line);
            }
            EXPECT_EQ(orvik::test::SmallDisk::read(path), before) << "the previous file is kept whole";
            EXPECT_EQ(LocalStore(path).getItem(QStringLiteral("theme")), QStringLiteral("dark"));
            EXPECT_EQ(disk.entries(), (QStringList{QStringLiteral("com.orvik.desktop"),
                                                   QStringLiteral("com.orvik.desktop/local_storage.json")}))
                << "no temporary file is left behind";
            // Despite the failed write, reads still return the new value.
            EXPECT_EQ(store.getItem(QStringLiteral("snippet")), snippet) << "the change is kept in memory";

            disk.free_space();
            // After this call the store is destroyed as its scope ends, and that destruction is
            // what writes the change in the quitting case.
            c.afterFreeingSpace(store);
        }
        LocalStore reopened(path);
        EXPECT_EQ(reopened.getItem(QStringLiteral("theme")), QStringLiteral("dark"));
        EXPECT_EQ(reopened.getItem(QStringLiteral("snippet")), snippet);
        EXPECT_EQ(disk.entries(), (QStringList{QStringLiteral("com.orvik.desktop"),
                                               QStringLiteral("com.orvik.desktop/local_storage.json")}));
    }
}

TEST(LocalStorePath, LivesInTheApplicationDataDirectory)
{
    EXPECT_TRUE(LocalStore::defaultPath().endsWith(QStringLiteral("/com.orvik.desktop/local_storage.json")));
    // The default path sits under the XDG data folder given by the environment.
    EXPECT_TRUE(LocalStore::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}
