#include "ui/core/postprocess/post_processing.h"

#include "ui/core/postprocess/language_switch.h"
#include "ui/core/postprocess/voice_commands.h"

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
    return postProcess(text, voiceCommandsEnabled, currentInputLanguage, SnippetExpander(snippets));
}

}  // namespace orvik::ui
