/*
 * Fixes the on-disk layout of meetings and lists them. Ids and folder names come from meeting_id
 * and sanitize_for_path, and list_meetings walks the "meetings" folder, reading each meeting's two
 * JSON files into a summary.
 */
#include "src/data/meeting_folders.h"

#include "bridge/json.h"
#include "src/data/data_dir.h"

#include <QFile>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvik::native {
namespace {

namespace fs = std::filesystem;

fs::path to_path(const QString &path)
{
    // encodeName converts to the local 8-bit file-name encoding that std::filesystem expects here.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString describe(const std::error_code &ec)
{
    return QString::fromLocal8Bit(ec.message());
}

QJsonValue or_null(const std::optional<QJsonValue> &value)
{
    return value ? *value : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString meeting_id(qint64 unix_seconds)
{
    // A negative clock is clamped, so -5 gives "epoch-0".
    return QStringLiteral("epoch-") + QString::number(std::max<qint64>(unix_seconds, 0));
}

QString sanitize_for_path(const QString &name)
{
    // Each listed character is replaced on its own, so "a:b/c" becomes "a-b-c" and the length
    // never changes.
    static constexpr QStringView unsafe = u"\"*/:<>?\\|";
    QString out = name;
    for (QChar &c : out) {
        if (unsafe.contains(c))
            c = QLatin1Char('-');
    }
    return out;
}

QString meetings_dir(const QString &data_dir)
{
    return data_dir + QStringLiteral("/meetings");
}

std::optional<QJsonValue> read_json_optional(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto value = bridge::parseJson(file.readAll());
    // A read error that surfaces during readAll also counts as unreadable, even if the partial
    // bytes parsed.
    if (!value || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return *value;
}

std::expected<QJsonArray, QString> list_meetings()
{
    auto dir = data_dir();
    if (!dir)
        return std::unexpected(dir.error());

    const fs::path root = to_path(meetings_dir(*dir));
    std::error_code ec;
    // A status error is treated like a missing folder, so both give an empty list rather than a
    // failure.
    if (const auto status = fs::status(root, ec); ec || !fs::exists(status))
        return QJsonArray();  // no meetings yet

    fs::directory_iterator it(root, ec);
    if (ec)
        return std::unexpected(QStringLiteral("could not read meetings dir: ") + describe(ec));

    struct Found {
        QByteArray key;  // the raw name, for byte-order sorting
        QJsonObject summary;
    };
    std::vector<Found> found;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code entry_ec;
        // Files and entries whose type cannot be read are skipped.
        if (!it->is_directory(entry_ec) || entry_ec)
            continue;
        const std::string raw = it->path().filename().string();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString name = utf8(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
        // Names that are not valid UTF-8 are left out of the list.
        if (utf8.hasError())
            continue;
        // decodeName reverses the local 8-bit encoding for the path used to open the two files.
        const QString folder = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
        // id and startedAt are both the folder name; an unreadable or non-JSON file gives null in
        // its field.
        found.push_back(Found{
            QByteArray::fromStdString(raw),
            QJsonObject{
                {QStringLiteral("id"), name},
                {QStringLiteral("startedAt"), name},
                {QStringLiteral("segments"), or_null(read_json_optional(folder + QStringLiteral("/segments.json")))},
                {QStringLiteral("extraction"),
                 or_null(read_json_optional(folder + QStringLiteral("/extraction.json")))},
            }});
    }
    // A failed step of the walk ends it (the iterator turns into the end);
    // the entries read until then are still listed.

    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.key > b.key; });
    // The sort is by raw bytes, not by number, so "epoch-999" comes before "epoch-1000".
    QJsonArray meetings;
    for (const auto &f : found)
        meetings.append(f.summary);
    return meetings;
}

}  // namespace orvik::native
