#include "src/shell/debug_form.h"

#include <QChar>
#include <QList>

namespace orvik::native {
namespace {

bool prints(char32_t c)
{
    // A plain space is kept, though other space separators, such as a no-break space, get escaped.
    if (c == U' ')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    // Combining marks would fuse with the quote or the escape before them.
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing: return false;
    default: return true;
    }
}

void append_escaped(QString &out, char32_t c, char32_t quote)
{
    switch (c) {
    case U'\0': out += QLatin1StringView("\\0"); return;
    case U'\t': out += QLatin1StringView("\\t"); return;
    case U'\r': out += QLatin1StringView("\\r"); return;
    case U'\n': out += QLatin1StringView("\\n"); return;
    // Backslash is escaped so that an escape in the output cannot be confused with a backslash in
    // the input.
    case U'\\': out += QLatin1StringView("\\\\"); return;
    default: break;
    }
    // Only the enclosing quote is escaped: a string escapes " and a character escapes '.
    if (c == quote) {
        out += QLatin1Char('\\');
        out += QChar(quote);
        return;
    }
    if (!prints(c)) {
        out += QStringLiteral("\\u{%1}").arg(static_cast<uint>(c), 0, 16);
        return;
    }
    out += QString::fromUcs4(&c, 1);
}

}  // namespace

QString debug_form(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (char32_t c : text.toUcs4())
        append_escaped(out, c, U'"');
    out += QLatin1Char('"');
    return out;
}

QString debug_form(char32_t character)
{
    QString out = QStringLiteral("'");
    append_escaped(out, character, U'\'');
    out += QLatin1Char('\'');
    return out;
}

}  // namespace orvik::native
