// open_backup on a speaker-memory backup as the import receives it (the
// decoded blob), with the passphrase the seed blobs were sealed under.
// A header that passes the checks costs an Argon2id derivation, so this
// target runs far fewer inputs per second than the others.
#include "src/data/backup_blob.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString passphrase = QStringLiteral("correct horse battery");
    const auto opened = orvik::native::open_backup(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), passphrase);
    if (!opened && opened.error().isEmpty())
        std::abort();
    // Whatever opens was sealed with its 16-byte tag.
    if (opened && static_cast<qsizetype>(size) != orvik::native::kBackupHeaderBytes + opened->size() + 16)
        std::abort();
    return 0;
}
