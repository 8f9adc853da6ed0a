#pragma once
// Real peers for update tests: minisign keys and signatures made by the
// minisign tool, .tar.gz install trees made by tar, and a release server on
// loopback that serves "latest.json" and the archives.

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <QJsonDocument>
#include <QJsonValue>

#include <expected>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace orvik::test {

// Runs a program to completion; fails the test (and returns false) when it
// cannot be run or exits non-zero.
bool run_tool(const QString &program, const QStringList &arguments, const QString &working_dir = {});

struct SigningKey {
    QString public_key_file;
    QString secret_key_file;
    QByteArray public_key_text() const;
    // The form the build configuration takes: base64 of the two-line text.
    QString config_value() const;
};

// A fresh key pair in `dir`, named `name`.
SigningKey make_signing_key(const QString &dir, const QString &name);

// Signs `file` with minisign (prehashed, or legacy with `legacy`) and the
// given trusted comment; returns the text of the .minisig file.
QByteArray sign_file(const SigningKey &key, const QString &file, bool legacy = false,
                     const QString &trusted_comment = {});

// Writes `files` (relative path → content; paths under "bin/" become
// executable) below `root`.
void write_tree(const QString &root, const std::map<QString, QByteArray> &files);

// Packs the contents of `tree` into a .tar.gz at `archive`.
void pack_tree(const QString &tree, const QString &archive);

QByteArray read_file(const QString &path);

struct ServedFile {
    std::string body;
    int status = 200;
    bool announce_size = true;  // false: chunked, no Content-Length
    std::size_t chunk = 64 * 1024;
};

class ReleaseServer {
public:
    ReleaseServer();
    ~ReleaseServer();

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void serve(const std::string &path, ServedFile file);
    int requests(const std::string &path) const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, ServedFile> files_;
    std::map<std::string, int> requests_;
};

}  // namespace orvik::test

// Readable failures for command results (found by argument-dependent lookup).
inline void PrintTo(const std::expected<QJsonValue, QString> &result, std::ostream *os)
{
    if (result)
        *os << "result "
            << QJsonDocument::fromVariant(QVariantList{result->toVariant()})
                   .toJson(QJsonDocument::Compact)
                   .toStdString();
    else
        *os << "error \"" << result.error().toStdString() << '"';
}
inline void PrintTo(const std::unexpected<QString> &error, std::ostream *os)
{
    *os << "error \"" << error.error().toStdString() << '"';
}
