/*
 * Holds the fixed table of rewrite presets and looks ids up in it. A lookup is a linear,
 * case-sensitive comparison against each entry, so an id is valid exactly when it matches an
 * entry. Labels and descriptions come in two forms: the plain ones read the table's English text,
 * and the Translator ones fetch rewrite.preset.<id> keys. The translated translate description
 * names a target language when one is given.
 */
#include "ui/features/rewrite/rewrite_presets.h"

#include <array>

namespace orvik::ui {
namespace {

// Entry order is display order; a lookup returns the first matching id.
constexpr auto kPresets = std::to_array<RewritePreset>({
    {"clean", "Clean", "Fix grammar, punctuation, and filler words", "tone"},
    {"shorter", "Shorter", "Condense while keeping the meaning", "format"},
    {"professional", "Professional", "Rewrite in a formal, professional tone", "tone"},
    {"casual", "Casual", "Rewrite in a relaxed, conversational tone", "tone"},
    {"translate", "Translate", "Translate to the target language", "translate"},
    {"polish", "Polish", "Grammar + filler removal, preserve voice", "tone"},
    {"email", "Email", "Full email: subject, greeting, body, sign-off", "communication"},
    {"reply", "Reply", "Short, tone-matched response", "communication"},
    {"slack_dm", "Slack / DM", "Casual, brief chat message", "communication"},
    {"summarize", "Summarize", "3-5 bullets capturing the key points", "format"},
    {"bullets", "Bullet list", "Convert to a clean bullet list", "format"},
    {"tweet", "Tweet", "Punchy, ≤280 characters", "communication"},
    {"llm_prompt", "LLM prompt", "Restructure as a clear AI prompt", "prompt"},
    {"image_prompt", "Image prompt", "Midjourney-flavoured image generation prompt", "prompt"},
    {"commit_pr", "Commit / PR", "Conventional commit + PR description", "communication"},
});

}  // namespace

std::span<const RewritePreset> rewritePresets()
{
    // The span views a static array, so it stays valid for the whole run.
    return kPresets;
}

const RewritePreset *findRewritePreset(const QString &id)
{
    for (const auto &preset : kPresets) {
        if (id == QLatin1StringView(preset.id))
            return &preset;
    }
    return nullptr;
}

bool isRewritePresetId(const QString &id)
{
    return findRewritePreset(id) != nullptr;
}

QString rewritePresetLabel(const QString &id)
{
    const RewritePreset *preset = findRewritePreset(id);
    // An unknown id gets a fixed English label instead of a null.
    return preset ? QString::fromUtf8(preset->label) : QStringLiteral("Unknown rewrite");
}

QString translatePresetDescription(const QString &target)
{
    const QString trimmed = target.trimmed();
    // A whitespace-only target counts as none: " French " gives "Translate to French", while " "
    // gives the generic text.
    if (trimmed.isEmpty())
        return QStringLiteral("Translate to the target language");
    return QStringLiteral("Translate to ") + trimmed;
}

QString rewritePresetLabel(const QString &id, const i18n::Translator &texts)
{
    // Unknown ids are rejected before a key is built, so no key is ever made from arbitrary text.
    if (!isRewritePresetId(id))
        return texts.t(QStringLiteral("rewrite.preset.unknown"));
    return texts.t(QStringLiteral("rewrite.preset.") + id);
}

QString rewritePresetDescription(const QString &id, const i18n::Translator &texts, const QString &translateTarget)
{
    // The target is checked before the id's validity; the trimmed target passes through
    // texts.embedded before it fills {language}.
    if (id == QLatin1StringView("translate") && !translateTarget.trimmed().isEmpty())
        return i18n::fillTemplate(texts.t(QStringLiteral("rewrite.preset.translate_to")), QStringLiteral("{language}"),
                                  texts.embedded(translateTarget.trimmed()));
    // An unknown id has no description: the result is an empty string.
    if (!isRewritePresetId(id))
        return {};
    return texts.t(QStringLiteral("rewrite.preset.%1_description").arg(id));
}

}  // namespace orvik::ui
