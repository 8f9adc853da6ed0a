#pragma once
// The rewrite presets offered for selected text, compose and app suggestions.
// Their order is the display order everywhere.

#include "ui/i18n/translator.h"

#include <QString>

#include <span>

namespace orvik::ui {

struct RewritePreset {
    const char *id;
    const char *label;
    const char *description;
    const char *category;  // tone, format, translate, communication, prompt
};

// The fifteen presets in display order.
std::span<const RewritePreset> rewritePresets();

// The preset with this id, or nullptr: the set of valid ids is exactly the list.
const RewritePreset *findRewritePreset(const QString &id);
bool isRewritePresetId(const QString &id);

// The label shown for a preset id; unknown ids read "Unknown rewrite".
QString rewritePresetLabel(const QString &id);

// The translate preset's description names the target when one is known.
QString translatePresetDescription(const QString &target);

// The label and description of a preset in the interface language
// (rewrite.preset.<id> and rewrite.preset.<id>_description); the translate
// description names the target when one is given.
QString rewritePresetLabel(const QString &id, const i18n::Translator &texts);
QString rewritePresetDescription(const QString &id, const i18n::Translator &texts,
                                 const QString &translateTarget = QString());

}  // namespace orvik::ui
