/*
 * Reads and deletes a small JSON status record kept in the application data directory, and offers
 * both as dispatcher commands. style_corpus_status finds the file through status_path, checks that
 * its bytes are UTF-8 and hands them to parse_style_corpus_status. The parser's callback notes a
 * repeated top-level known member, then per-member readers check each type. to_json turns the
 * record back into the JSON the status command answers with. A missing file is no error: reading
 * gives the default record and forgetting succeeds.
 */
#include "src/data/style_corpus.h"

#include "src/data/data_dir.h"
#include "src/lib/command_dispatcher.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>
#include <limits>
#include <set>
#include <string>

namespace orvik::native {
namespace {

using Json = nlohmann::json;

// The top-level names whose repetition is refused; a repeated unknown name passes.
constexpr std::array<const char *, 4> kMembers = {"indexed_messages", "last_synced_at", "provider",
                                                  "connected_account"};

bool is_known_member(const std::string &name)
{
    for (const char *member : kMembers) {
        if (name == member)
            return true;
    }
    return false;
}

// Names a value's type for error messages, splitting numbers so that 1.5 reads "a fractional
// number" and 7 "an integer"; other types use the library's own name.
QString kind_of(const Json &value)
{
    if (value.is_number_float())
        return QStringLiteral("a fractional number");
    if (value.is_number_integer())
        return QStringLiteral("an integer");
    return QString::fromLatin1(value.type_name());
}

// An absent member yields 0, the record's default; a present one must be a JSON integer in
// 0..4294967295, so 12.0 and "12" are both refused.
std::expected<std::uint32_t, QString> read_count(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return 0;
    const Json &value = *it;
    if (!value.is_number_integer()) {
        return std::unexpected(QStringLiteral("`%1` must be an unsigned 32-bit integer, found %2")
                                   .arg(QLatin1StringView(name), kind_of(value)));
    }
    // A negative value is caught while still signed, so -3 is reported as negative rather than
    // converted to unsigned and reported as too large.
    if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) {
        return std::unexpected(
            QStringLiteral("`%1` must not be negative: %2").arg(QLatin1StringView(name)).arg(value.get<std::int64_t>()));
    }
    const auto count = value.get<std::uint64_t>();
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(
            QStringLiteral("`%1` is too large for an unsigned 32-bit integer: %2").arg(QLatin1StringView(name)).arg(count));
    }
    return static_cast<std::uint32_t>(count);
}

// Absent and null both give nullopt, matching what text_or_null writes, so to_json's output, once
// serialised, parses back to an equal record.
std::expected<std::optional<QString>, QString> read_text(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        return std::unexpected(
            QStringLiteral("`%1` must be a text or null, found %2").arg(QLatin1StringView(name), kind_of(*it)));
    }
    return QString::fromStdString(it->get<std::string>());
}

QJsonValue text_or_null(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

std::expected<StyleCorpusStatus, QString> parse_style_corpus_status(QByteArrayView text)
{
    // The usual JSON reader keeps the last of two equal names; for the
    // record's own members that would hide a broken file, so note them.
    std::set<std::string> seen;
    std::optional<std::string> duplicate;
    // Called for every parse event; depth-1 keys are members of the top-level object, so keys of
    // nested objects, which sit deeper, are never counted. Only the first repeat is kept, and
    // returning true keeps every value.
    const Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json &parsed) {
        if (event == Json::parse_event_t::key && depth == 1 && !duplicate) {
            const auto &name = parsed.get_ref<const std::string &>();
            if (is_known_member(name) && !seen.insert(name).second)
                duplicate = name;
        }
        return true;
    };
    Json document;
    try {
        // Malformed text throws, and the library's message becomes the error as it stands.
        document = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::exception &e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
    if (!document.is_object())
        return std::unexpected(QStringLiteral("expected a JSON object, found %1").arg(kind_of(document)));
    if (duplicate)
        return std::unexpected(QStringLiteral("duplicate member `%1`").arg(QString::fromStdString(*duplicate)));

    StyleCorpusStatus status;
    auto count = read_count(document, "indexed_messages");
    if (!count)
        return std::unexpected(count.error());
    status.indexed_messages = *count;
    // Each name is paired with a pointer to the field it fills; the first member of the wrong type
    // ends the parse, so no partly filled record is returned.
    for (auto [name, field] : {std::pair{"last_synced_at", &status.last_synced_at},
                               std::pair{"provider", &status.provider},
                               std::pair{"connected_account", &status.connected_account}}) {
        auto value = read_text(document, name);
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    return status;
}

QJsonObject to_json(const StyleCorpusStatus &status)
{
    // Going through qint64 keeps every uint32 count, up to 4294967295, exact in the JSON number.
    return QJsonObject{
        {QStringLiteral("indexed_messages"), static_cast<qint64>(status.indexed_messages)},
        {QStringLiteral("last_synced_at"), text_or_null(status.last_synced_at)},
        {QStringLiteral("provider"), text_or_null(status.provider)},
        {QStringLiteral("connected_account"), text_or_null(status.connected_account)},
    };
}

std::expected<QString, QString> status_path()
{
    return data_path(QStringLiteral("style_corpus_status.json"));
}

std::expected<StyleCorpusStatus, QString> style_corpus_status()
{
    auto path = status_path();
    if (!path)
        return std::unexpected(path.error());
    // No file means nothing was recorded: the default record, count 0 and three empty texts.
    if (!QFileInfo::exists(*path))
        return StyleCorpusStatus{};

    QFile file(*path);
    const QString read_failed = QStringLiteral("style-corpus status read failed: ");
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(read_failed + file.errorString());
    const QByteArray content = file.readAll();
    // readAll alone does not tell a failed read from an empty file; the device's error state does.
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(read_failed + file.errorString());
    // The decoded text is not used: decoding only detects invalid UTF-8 so it is reported as a
    // read failure, and the original bytes go to the parser.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(content);  // the decoder only runs when converted
    if (utf8.hasError())
        return std::unexpected(read_failed + QStringLiteral("the file is not valid UTF-8"));

    auto status = parse_style_corpus_status(content);
    if (!status)
        return std::unexpected(QStringLiteral("style-corpus status parse failed: ") + status.error());
    return *status;
}

std::expected<void, QString> style_corpus_forget()
{
    auto path = status_path();
    if (!path)
        return std::unexpected(path.error());
    // Nothing to delete counts as success, so forgetting twice gives the same result.
    if (!QFileInfo::exists(*path))
        return {};
    QFile file(*path);
    if (!file.remove())
        return std::unexpected(QStringLiteral("style-corpus forget failed: ") + file.errorString());
    return {};
}

// Neither command reads its arguments; both keep the default placement, and forgetting answers
// null on success.
void register_style_corpus_commands(CommandDispatcher &dispatcher)
{
    dispatcher.register_command("style_corpus_status", [](const CommandArgs &) -> bridge::Result {
        auto status = style_corpus_status();
        if (!status)
            return std::unexpected(status.error());
        return to_json(*status);
    });
    dispatcher.register_command("style_corpus_forget", [](const CommandArgs &) -> bridge::Result {
        auto forgotten = style_corpus_forget();
        if (!forgotten)
            return std::unexpected(forgotten.error());
        return QJsonValue(QJsonValue::Null);
    });
}

}  // namespace orvik::native
