#pragma once
// A small tmpfs on a temporary folder for the length of one test, to see what
// a full disk does to a write. Mounting needs a mount namespace of the test
// program's own: run it under tests/support/with-mount-namespace, which also
// takes the mount away should the program die before it unmounts.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/mount.h>

namespace orvik::test {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes)
    {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    QString error() const { return error_; }
    QString path() const { return dir_.path(); }

    // Takes up every free byte with one file; returns how many it took.
    qint64 fill()
    {
        QFile ballast(ballast_path());
        if (!ballast.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 0;
        const QByteArray block(512, 'x');
        while (ballast.write(block) == block.size()) {
        }
        // What is left is smaller than a block: take it byte by byte.
        while (ballast.write("x", 1) == 1) {
        }
        return ballast.size();
    }
    void free_space() { QFile::remove(ballast_path()); }
    QString ballast_path() const { return dir_.path() + QStringLiteral("/.ballast"); }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every entry below the disk's root but the ballast, as relative paths.
    QStringList entries() const
    {
        QStringList found;
        const QString root = dir_.path();
        const std::function<void(const QString &)> walk = [&](const QString &folder) {
            const QFileInfoList infos =
                QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo &info : infos) {
                if (info.absoluteFilePath() == ballast_path())
                    continue;
                found << QDir(root).relativeFilePath(info.absoluteFilePath());
                if (info.isDir() && !info.isSymLink())
                    walk(info.absoluteFilePath());
            }
        };
        walk(root);
        found.sort();
        return found;
    }

private:
    QTemporaryDir dir_;
    QString error_;
    bool mounted_ = false;
};

// Mounts a small disk, or skips the test saying why it cannot.
#define ORVIK_MOUNT_SMALL_DISK(disk)                                                                                   \
    do {                                                                                                               \
        if (!(disk).mounted())                                                                                         \
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << (disk).error().toStdString()                        \
                         << "); run as root or where user namespaces are allowed, under "                              \
                            "tests/support/with-mount-namespace";                                                      \
    } while (false)

}  // namespace orvik::test
