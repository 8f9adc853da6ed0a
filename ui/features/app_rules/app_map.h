#pragma once
// The built-in app map as the settings show it: one line per catalogue
// row, "<key> [<category>] → <rewrites>".

#include <QStringList>

namespace orvik::ui {

QStringList appMapLines();

}  // namespace orvik::ui
