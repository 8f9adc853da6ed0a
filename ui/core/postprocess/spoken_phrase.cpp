#include "ui/core/postprocess/spoken_phrase.h"

namespace orvik::ui {

using namespace Qt::StringLiterals;

namespace {

// A letter (with its combining marks) or a decimal digit of any script.
constexpr QLatin1StringView kWordCharacter = "[\\p{L}\\p{M}\\p{Nd}]"_L1;

}  // namespace

QString literalWord(const QString &word)
{
    QString escaped = QRegularExpression::escape(word);
    escaped.replace(u"\\'"_s, u"['\\x{2019}]"_s);
    return escaped;
}

QString phrasePattern(PhraseScript script, const QString &phrase)
{
    QStringList words;
    for (const QString &word : phrase.split(u' ', Qt::SkipEmptyParts))
        words.append(literalWord(word));
    return phrasePattern(script, words);
}

QString phrasePattern(PhraseScript script, const QStringList &words)
{
    const QStringList &parts = words;
    switch (script) {
    case PhraseScript::English:
        return u"\\b"_s + parts.join(u"(?:"_s + kWhitespaceClass + u"|-)+"_s) + u"\\b"_s;
    case PhraseScript::Bounded:
        return u"(?<!"_s + kWordCharacter + u")"_s + parts.join(kWhitespaceClass + u"+"_s) + u"(?!"_s +
               kWordCharacter + u")"_s;
    case PhraseScript::Unbounded:
        return parts.join(QString());
    }
    return {};
}

QRegularExpression compilePhrase(const QString &pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

}  // namespace orvik::ui
