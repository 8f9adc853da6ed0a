/*
 * Validates a media type in one left-to-right scan. Parser keeps a position into the view, each
 * helper consumes what it accepts and advances that position, and fail turns the current position
 * into the error text. Nothing is stored: success only means the whole text matched type/subtype
 * plus parameters.
 */
#include "src/service/media_type.h"

namespace orvik::native {
namespace {

// Token characters are the visible ASCII ones, 0x21 to 0x7e, minus HTTP's separators; space,
// controls and every non-ASCII character are rejected.
bool is_token_char(QChar c)
{
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    static constexpr QStringView separators = u"()<>@,;:\\\"/[]?={}";
    return !separators.contains(c);
}

class Parser {
public:
    explicit Parser(QStringView text) : text_(text) {}

    // Example: for "text" the token ends at position 4 and no '/' follows, giving "expected '/'
    // after the type at position 4". Blanks are allowed only around ';', never around '/' or '='.
    std::expected<void, QString> parse()
    {
        if (text_.isEmpty())
            return fail(QStringLiteral("the media type is empty"));
        if (auto t = token(QStringLiteral("type")); !t)
            return t;
        if (!eat(u'/'))
            return fail(QStringLiteral("expected '/' after the type"));
        if (auto s = token(QStringLiteral("subtype")); !s)
            return s;
        while (true) {
            skip_blanks();
            if (at_end())
                return {};
            if (!eat(u';'))
                return fail(QStringLiteral("unexpected character"));
            skip_blanks();
            if (at_end())
                return {};  // a trailing ";" is tolerated, as in common practice
            if (auto n = token(QStringLiteral("parameter name")); !n)
                return n;
            if (!eat(u'='))
                return fail(QStringLiteral("expected '=' after the parameter name"));
            if (peek() == u'"') {
                if (auto q = quoted(); !q)
                    return q;
            } else if (auto v = token(QStringLiteral("parameter value")); !v) {
                return v;
            }
        }
    }

private:
    // Consumes the longest run of token characters; an empty run fails at the position where one
    // was expected, and what names the missing part.
    std::expected<void, QString> token(const QString &what)
    {
        const qsizetype start = pos_;
        while (!at_end() && is_token_char(text_[pos_]))
            ++pos_;
        if (pos_ == start)
            return fail(QStringLiteral("missing %1").arg(what));
        return {};
    }

    // HTTP allows no control character (but the tab) in a quoted string,
    // escaped or not, and DEL counts as one.
    static bool is_control(QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f; }

    std::expected<void, QString> quoted()
    {
        // Called only after peek() saw the opening quote.
        ++pos_;  // opening quote
        while (!at_end()) {
            const QChar c = text_[pos_++];
            if (c == u'"')
                return {};
            // A backslash escapes the next character, a quote or backslash included; a backslash
            // as the last character ends the loop, and the value is reported as unterminated.
            if (c == u'\\') {
                if (at_end())
                    break;
                if (is_control(text_[pos_]))
                    return fail(QStringLiteral("control character in quoted value"));
                ++pos_;
            } else if (is_control(c)) {
                // Steps back so the reported position is the control character itself rather than
                // the one after it.
                --pos_;
                return fail(QStringLiteral("control character in quoted value"));
            }
        }
        return fail(QStringLiteral("unterminated quoted value"));
    }

    std::unexpected<QString> fail(const QString &why) const
    {
        return std::unexpected(QStringLiteral("%1 at position %2").arg(why).arg(pos_));
    }

    void skip_blanks()
    {
        while (!at_end() && (text_[pos_] == u' ' || text_[pos_] == u'\t'))
            ++pos_;
    }
    bool eat(char16_t c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // At the end this returns a null QChar, which matches none of the characters that eat and
    // parse compare it with.
    QChar peek() const { return at_end() ? QChar() : text_[pos_]; }
    bool at_end() const { return pos_ >= text_.size(); }

    QStringView text_;
    qsizetype pos_ = 0;
};

}  // namespace

std::expected<void, QString> validate_media_type(QStringView text)
{
    return Parser(text).parse();
}

}  // namespace orvik::native
