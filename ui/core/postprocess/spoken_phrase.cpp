#include "ui/core/postprocess/spoken_phrase.h"

namespace orvik::ui {
namespace {

// A letter (with its combining marks) or a decimal digit of any script.
constexpr QLatin1StringView kWordCharacter = QLatin1StringView("[\\p{L}\\p{M}\\p{Nd}]");

}  // namespace

QString literalWord(const QString &word)
{
    QString escaped = QRegularExpression::escape(word);
    escaped.replace(QStringLiteral("\\'"), QStringLiteral("['\\x{2019}]"));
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
        return QStringLiteral("\\b") + parts.join(QStringLiteral("(?:") + kWhitespaceClass + QStringLiteral("|-)+")) +
               QStringLiteral("\\b");
    case PhraseScript::Bounded:
        return QStringLiteral("(?<!") + kWordCharacter + QStringLiteral(")") +
               parts.join(kWhitespaceClass + QStringLiteral("+")) + QStringLiteral("(?!") + kWordCharacter +
               QStringLiteral(")");
    case PhraseScript::Unbounded: return parts.join(QString());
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
