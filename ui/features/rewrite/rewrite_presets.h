#pragma once
// The rewrite presets offered for selected text, compose and app suggestions.
// Their order is the display order everywhere.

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

}  // namespace orvik::ui
