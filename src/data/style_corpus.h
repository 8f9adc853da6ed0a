#pragma once
// The style-corpus status: a small record that another component leaves in
// the application data directory about the indexed message corpus. This
// program only reads it and, when the user asks, forgets it.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

namespace orvik::native {

class CommandDispatcher;

struct StyleCorpusStatus {
    std::uint32_t indexed_messages = 0;
    std::optional<QString> last_synced_at;
    std::optional<QString> provider;
    std::optional<QString> connected_account;

    bool operator==(const StyleCorpusStatus &) const = default;
};

// Strict reading of the file's content: a JSON object whose four known
// members, each optional, have their exact types; a known member given
// twice, a negative or too large count is refused. Unknown members are
// ignored. The error is the description only (no prefix).
std::expected<StyleCorpusStatus, QString> parse_style_corpus_status(QByteArrayView text);

// The record with its snake_case members, absent texts as null.
QJsonObject to_json(const StyleCorpusStatus &status);

// style_corpus_status.json in the application data directory (created).
std::expected<QString, QString> status_path();

// The stored status, or the empty status when there is no file.
std::expected<StyleCorpusStatus, QString> style_corpus_status();

// Deletes the file; succeeds when there is none.
std::expected<void, QString> style_corpus_forget();

void register_style_corpus_commands(CommandDispatcher &dispatcher);

}  // namespace orvik::native
