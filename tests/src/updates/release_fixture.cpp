/*
 * Helpers that make real test inputs by running external tools, plus a loopback HTTP server.
 * run_tool backs key generation, signing and packing; when a tool fails it fails the current test
 * through ADD_FAILURE but still returns, so make_signing_key and sign_file carry on and return
 * whatever files exist. ReleaseServer serves registered paths from a map guarded by a mutex,
 * because the handler runs on the server's thread while tests call serve and requests from their
 * own. It counts every request by path, including those answered with 404.
 */
#include "tests/src/updates/release_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace orvik::test {

bool run_tool(const QString &program, const QStringList &arguments, const QString &working_dir)
{
    QProcess process;
    // Merges stderr into stdout, so the failure message shows the tool's own error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!working_dir.isEmpty())
        process.setWorkingDirectory(working_dir);
    process.start(program, arguments);
    // Closes stdin, so a tool that reads input gets end of file instead of blocking until the
    // timeout.
    process.closeWriteChannel();
    // Fails on a 60-second timeout, a crash or a non-zero exit code, and reports the tool's
    // output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << process.readAll().constData();
        return false;
    }
    return true;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray SigningKey::public_key_text() const
{
    return read_file(public_key_file);
}

QString SigningKey::config_value() const
{
    return QString::fromLatin1(public_key_text().toBase64());
}

SigningKey make_signing_key(const QString &dir, const QString &name)
{
    SigningKey key{dir + QLatin1Char('/') + name + QStringLiteral(".pub"),
                   dir + QLatin1Char('/') + name + QStringLiteral(".key")};
    // -G generates a key pair, -W leaves the secret key without a password, -f overwrites existing
    // files, and -p and -s give the two paths.
    run_tool(QStringLiteral("minisign"),
             {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
              key.public_key_file, QStringLiteral("-s"), key.secret_key_file});
    return key;
}

QByteArray sign_file(const SigningKey &key, const QString &file, bool legacy, const QString &trusted_comment)
{
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-s"),
                          key.secret_key_file,
                          QStringLiteral("-m"),
                          file,
                          QStringLiteral("-t"),
                          trusted_comment.isEmpty() ? QStringLiteral("orvik test release") : trusted_comment};
    // -l asks minisign for the legacy signature over the whole file instead of the prehashed one.
    if (legacy)
        arguments << QStringLiteral("-l");
    run_tool(QStringLiteral("minisign"), arguments);
    // minisign writes the signature beside the file, with ".minisig" appended to its name.
    return read_file(file + QStringLiteral(".minisig"));
}

void write_tree(const QString &root, const std::map<QString, QByteArray> &files)
{
    for (const auto &[relative, content] : files) {
        const QString path = root + QLatin1Char('/') + relative;
        // Creates the parent directories that nested relative paths need.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(content);
        file.close();
        // Files under bin/ get execute permission for owner, group and others, so the tests can
        // run them.
        if (relative.startsWith(QLatin1StringView("bin/")))
            file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
}

void pack_tree(const QString &tree, const QString &archive)
{
    // -C with "." stores the paths relative to the tree, so the archive unpacks without the build
    // directory's own name.
    run_tool(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"), tree, QStringLiteral(".")});
}

ReleaseServer::ReleaseServer()
{
    // Matches every path. The count, the lookup and the 404 happen under the lock; the file is
    // then copied out, so sending the body needs no lock.
    server_.Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        ServedFile file;
        {
            std::lock_guard lock(mutex_);
            ++requests_[request.path];
            auto it = files_.find(request.path);
            if (it == files_.end()) {
                response.status = 404;
                return;
            }
            file = it->second;
        }
        response.status = file.status;
        if (file.status != 200) {
            response.set_content("not here", "text/plain");
            return;
        }
        // The body sits in a shared_ptr because the content provider runs after the handler
        // returns and is itself copied into another lambda.
        auto body = std::make_shared<std::string>(std::move(file.body));
        const std::size_t chunk = file.chunk;
        // Writes at most `chunk` bytes from `offset` per call, and calls done once the offset
        // reaches the end of the body.
        auto provide = [body, chunk](std::size_t offset, httplib::DataSink &sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            const std::size_t n = std::min(chunk, body->size() - offset);
            return sink.write(body->data() + offset, n);
        };
        // With announce_size the response carries the whole body's length; otherwise it is sent
        // chunked, so downloads with no known total can be tested.
        if (file.announce_size) {
            response.set_content_provider(
                body->size(), "application/octet-stream",
                [provide](std::size_t offset, std::size_t, httplib::DataSink &sink) { return provide(offset, sink); });
        } else {
            response.set_chunked_content_provider("application/octet-stream", provide);
        }
    });
    // One request per connection, so that stopping never waits for an idle
    // keep-alive connection of the client's pool.
    server_.set_keep_alive_max_count(1);
    // Binds to a free loopback port first, so url() has the port before listening starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits for the listening thread, so a request made right after construction does not race the
    // server's start.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReleaseServer::~ReleaseServer()
{
    // stop makes listen_after_bind return, so the thread can be joined.
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

void ReleaseServer::serve(const std::string &path, ServedFile file)
{
    std::lock_guard lock(mutex_);
    // Replaces any file already served at that path.
    files_[path] = std::move(file);
}

int ReleaseServer::requests(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    // A path never requested counts as 0.
    return it == requests_.end() ? 0 : it->second;
}

}  // namespace orvik::test
