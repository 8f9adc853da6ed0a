/*
 * Turns each catalogue entry into one display line: its key, its category's name, and the labels
 * of its suggested rewrite presets joined by commas.
 */
#include "ui/features/app_rules/app_map.h"

#include "ui/features/catalogue/app_catalogue.h"
#include "ui/features/rewrite/rewrite_presets.h"

namespace orvik::ui {

QStringList appMapLines()
{
    QStringList lines;
    for (const AppEntry &entry : appEntries()) {
        QStringList labels;
        for (const QString &preset : entry.suggest)
            labels << rewritePresetLabel(preset);
        lines << QStringLiteral("%1 [%2] → %3")
                     .arg(entry.key, appCategoryName(entry.category), labels.join(QStringLiteral(", ")));
    }
    return lines;
}

}  // namespace orvik::ui
