#pragma once
// The About room's update row: what the last check found, or "Checking…"
// while a manual check runs, and the button that starts one.

#include "ui/features/updates/update_state.h"
#include "ui/i18n/translator.h"

#include <QWidget>

namespace orvik::ui {

// The row's text for the state as it stands.
QString updateRowText(const UpdateState &state, const i18n::Translator &texts);

// The row over `state`, in the language of `texts` (rebuilt with its room
// when the language changes).
QWidget *makeUpdateRow(UpdateState &state, const i18n::Translator &texts, QWidget *parent);

}  // namespace orvik::ui
