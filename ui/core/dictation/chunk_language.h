#pragma once
// What a streamed dictation learns from its chunks: the language to send
// the next chunks with, and the context prompt each chunk carries.

#include <QString>
#include <QStringList>

#include <optional>

namespace orvik::ui {

// The language a chunk answer settles, from the service's detected language
// or, when it names none, from the script of the chunk's text. Only
// languages in `inputLanguages` can be settled from a detected name.
std::optional<QString> settleChunkLanguage(const std::optional<QString> &detectedLanguage, const QString &chunkText,
                                           const QStringList &inputLanguages);

// The prompt for a chunk: the dictionary prompt and the end of what was
// said so far, sized by the chunk's language.
QString chunkPrompt(const QString &dictionaryPrompt, const QString &priorText, const QString &chunkLanguage);

}  // namespace orvik::ui
