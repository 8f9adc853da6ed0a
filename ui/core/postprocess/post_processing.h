#pragma once
// The local rewrite of a finished dictation before it is delivered: spoken
// language switches, spoken editing commands and text snippets.

#include "ui/core/postprocess/snippet_expansion.h"

#include <QString>

#include <optional>

namespace orvik::ui {

struct PostProcessed {
    QString text;
    // Set when a spoken switch named a language other than the current one;
    // it becomes the input language for the next dictations.
    std::optional<QString> newInputLanguage;
};

// With voice commands on: language switches, then the editing commands.
// Whatever that setting, the snippets are expanded. The text is brought to
// canonical composition first, so that phrases and triggers with accents
// match however the accents were encoded.
PostProcessed postProcess(const QString &text, bool voiceCommandsEnabled, const QString &currentInputLanguage,
                          const SnippetExpander &snippets);
PostProcessed postProcess(const QString &text, bool voiceCommandsEnabled, const QString &currentInputLanguage,
                          const QList<TextSnippet> &snippets);

}  // namespace orvik::ui
