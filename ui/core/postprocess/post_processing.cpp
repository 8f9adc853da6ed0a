#include "ui/core/postprocess/post_processing.h"

#include "ui/core/postprocess/language_switch.h"
#include "ui/core/postprocess/voice_commands.h"

#include <optional>

namespace orvik::ui {

PostProcessed postProcess(const QString &text, bool voiceCommandsEnabled, const QString &currentInputLanguage,
                          const SnippetExpander &snippets)
{
    PostProcessed result{text.normalized(QString::NormalizationForm_C), std::nullopt};
    if (voiceCommandsEnabled) {
        LanguageSwitch switched = switchLanguage(result.text);
        if (switched.language && *switched.language != currentInputLanguage)
            result.newInputLanguage = switched.language;
        result.text = applyVoiceCommands(switched.text);
    }
    if (!snippets.isEmpty())
        result.text = snippets.expand(result.text);
    return result;
}

PostProcessed postProcess(const QString &text, bool voiceCommandsEnabled, const QString &currentInputLanguage,
                          const QList<TextSnippet> &snippets)
{
    // Preparing a list costs more than most dictations' whole processing,
    // and the list rarely changes between dictations: the last one prepared
    // is kept, per thread, until a different list comes.
    struct Prepared {
        QList<TextSnippet> snippets;
        std::optional<SnippetExpander> expander;
    };
    thread_local Prepared last;
    if (!last.expander || last.snippets != snippets) {
        last.expander.emplace(snippets);
        last.snippets = snippets;
    }
    return postProcess(text, voiceCommandsEnabled, currentInputLanguage, *last.expander);
}

}  // namespace orvik::ui
