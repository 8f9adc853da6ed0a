#pragma once
// The debug form of values in error messages: a string in double quotes and a
// single character in single quotes, with standard escapes (\n, \t, \", \\,
// \u{7f} for characters that do not print), so that invisible or odd input
// shows exactly as it was passed.

#include <QString>

namespace orvik::native {

QString debug_form(const QString &text);
QString debug_form(char32_t character);

}  // namespace orvik::native
