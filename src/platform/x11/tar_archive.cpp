/*
 * Unpacks a gzip tar archive onto disk with libarchive, one entry at a time: each header is read,
 * its path and any hard-link target are checked and rewritten under the target folder, then the
 * header is written, the data copied block by block and the entry finished. The reader and the
 * disk writer sit in unique_ptrs with libarchive's free functions, so every early return releases
 * both. The first failure stops the extraction with libarchive's own message; entries already
 * written stay on disk.
 */
#include "src/platform/x11/tar_archive.h"

#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace orvik::platform {
namespace {

struct ReaderDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};

QString describe(archive *a)
{
    // libarchive may hold no message for an error, hence the fallback text.
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown archive error");
}

// An entry path stays inside the target only when it is relative and has
// no ".." component.
bool stays_inside(const QString &path)
{
    // Only whole ".." parts count: "a/../b" is refused even though it resolves inside, while
    // "a/..b" passes.
    if (path.startsWith(QLatin1Char('/')))
        return false;
    const auto parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

std::expected<void, QString> rebase(archive_entry *entry, const QString &target)
{
    // The UTF-8 name is preferred; when libarchive cannot give one, the raw name is read as UTF-8.
    const QString path = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                              : archive_entry_pathname(entry));
    if (!stays_inside(path))
        return std::unexpected(QStringLiteral("the archive entry \"%1\" points outside the install folder").arg(path));
    // The entry is rewritten to a path under target, so "bin/orvik" with target /t becomes
    // /t/bin/orvik, where the writer then creates it.
    archive_entry_copy_pathname(entry, (target + QLatin1Char('/') + path).toLocal8Bit().constData());
    // A hard link names another path in the archive, so its target is held to the same rule and
    // rebased the same way; symbolic-link targets are not rewritten here.
    if (const char *link = archive_entry_hardlink(entry)) {
        const QString link_path = QString::fromUtf8(link);
        if (!stays_inside(link_path))
            return std::unexpected(
                QStringLiteral("the archive entry \"%1\" links outside the install folder").arg(path));
        archive_entry_copy_hardlink(entry, (target + QLatin1Char('/') + link_path).toLocal8Bit().constData());
    }
    return {};
}

std::expected<void, QString> copy_data(archive *reader, archive *writer)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int rc = archive_read_data_block(reader, &block, &size, &offset);
        if (rc == ARCHIVE_EOF)
            return {};
        // ARCHIVE_OK and ARCHIVE_WARN let the copy go on; only worse codes, failed or fatal, stop
        // it.
        if (rc < ARCHIVE_WARN)
            return std::unexpected(describe(reader));
        // Each block comes with its offset in the file, and the writer places it at that offset.
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return std::unexpected(describe(writer));
    }
}

}  // namespace

std::expected<void, QString> extract_tar_gz(const QString &archive_path, const QString &target)
{
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer)
        return std::unexpected(QStringLiteral("could not start unpacking"));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // TIME and PERM keep times and modes; SECURE_SYMLINKS refuses to write through an existing
    // link and SECURE_NODOTDOT refuses ".." paths, a second check behind rebase.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // Owner and group names in the archive are looked up in the local user and group databases.
    archive_write_disk_set_standard_lookup(writer.get());

    // The file is read in 64 KiB blocks rather than loaded whole.
    if (archive_read_open_filename(reader.get(), archive_path.toLocal8Bit().constData(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected(QStringLiteral("could not open the update archive: ") + describe(reader.get()));
    for (;;) {
        archive_entry *entry = nullptr;
        const int rc = archive_read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        // A header read with only a warning is still extracted; a failed or fatal read aborts.
        if (rc < ARCHIVE_WARN)
            return std::unexpected(QStringLiteral("the update archive is damaged: ") + describe(reader.get()));
        if (auto rebased = rebase(entry, target); !rebased)
            return rebased;
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return std::unexpected(QStringLiteral("could not unpack the update: ") + describe(writer.get()));
        // Directories, links and empty files carry no data and skip the copy.
        if (archive_entry_size(entry) > 0) {
            if (auto copied = copy_data(reader.get(), writer.get()); !copied)
                return std::unexpected(QStringLiteral("could not unpack the update: ") + copied.error());
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return std::unexpected(QStringLiteral("could not unpack the update: ") + describe(writer.get()));
    }
    // Closing lets the writer finish deferred work, such as setting directory times and modes, so
    // a failure here fails the extraction.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(QStringLiteral("could not unpack the update: ") + describe(writer.get()));
    return {};
}

}  // namespace orvik::platform
