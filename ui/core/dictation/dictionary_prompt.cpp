/*
 * Turns the custom dictionary into one comma-separated prompt, capped at a length limit.
 */
#include "ui/core/dictation/dictionary_prompt.h"

#include "ui/core/postprocess/dense_script.h"

namespace orvik::ui {

QString dictionaryPrompt(const QStringList &terms)
{
    if (terms.isEmpty())
        return {};
    const QString separator = QStringLiteral(", ");
    // The limit is chosen once from the whole joined list, not per term.
    const qsizetype limit = isDenseScript(terms.join(separator)) ? kDenseDictionaryPromptLimit : kDictionaryPromptLimit;
    QString prompt;
    for (const QString &term : terms) {
        const qsizetype length = prompt.isEmpty() ? term.size() : prompt.size() + separator.size() + term.size();
        // With the 600 limit, a 590-unit prompt followed by a 9-unit term gives 590 + 2 + 9 = 601
        // and stops the loop. Later, shorter terms are not tried.
        if (length > limit)
            break;
        if (!prompt.isEmpty())
            prompt += separator;
        prompt += term;
    }
    return prompt;
}

}  // namespace orvik::ui
