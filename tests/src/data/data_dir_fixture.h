#pragma once
// Points the application data directory at a fresh temporary folder for the
// length of one test, and back afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvik::test {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }

    // Where the app keeps its files under the temporary data home.
    QString app_dir() const { return home_.path() + QStringLiteral("/com.orvik.desktop"); }
    QString app_file(const QString &name) const { return app_dir() + QLatin1Char('/') + name; }

    // Makes the data directory impossible to create: its parent is a file.
    void block_data_dir()
    {
        const QString blocker = home_.path() + QStringLiteral("/blocker");
        write_file(blocker, "a file, not a folder");
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
    }

    static void write_file(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }
    static QByteArray read_file(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};

}  // namespace orvik::test
