// The local store keeps its keys across restarts and never fails a caller.

#include "ui/core/base/local_store.h"

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvik::ui;

namespace {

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
    EXPECT_EQ(reopened.getItem(QStringLiteral("gone")), std::nullopt);
}

TEST_F(LocalStoreTest, WritesOneJsonObjectOfTextsAndNoTemporaryFile)
{
    runOnce();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.value(QStringLiteral("a")).toString(), QStringLiteral("two"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("nested"))).entryList(QDir::Files),
              QStringList{QStringLiteral("local_storage.json")});
}

TEST_F(LocalStoreTest, OnlyItsOwnerCanReadTheFileOrTheFolderItCreated)
{
    const mode_t saved = ::umask(022);
    {
        LocalStore store(path());
        store.setItem(QStringLiteral("k"), QStringLiteral("v"));
    }
    ::umask(saved);
    const auto mode = [](const QString &p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    EXPECT_EQ(mode(path()), 0600u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("nested"))), 0700u);
}

TEST_F(LocalStoreTest, DamagedFileStartsEmptyAndIsReplacedOnTheNextChange)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    for (const QByteArray &damaged : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"n\": 5}")}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();

        LocalStore store(path());
        EXPECT_TRUE(store.keys().isEmpty()) << damaged.constData();
        store.setItem(QStringLiteral("k"), QStringLiteral("v"));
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
    EXPECT_EQ(LocalStore(path()).getItem(QStringLiteral("k")), std::nullopt);
}

TEST(LocalStorePath, LivesInTheApplicationDataDirectory)
{
    EXPECT_TRUE(LocalStore::defaultPath().endsWith(QStringLiteral("/com.orvik.desktop/local_storage.json")));
    EXPECT_TRUE(LocalStore::defaultPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}
