/*
 * Two helpers for streamed dictation. settleChunkLanguage turns the service's detected language
 * name into a code and accepts it only when it is among the input languages; with no name or
 * "auto" it guesses from counting Hebrew, Cyrillic and Latin letters in the chunk. chunkPrompt
 * joins the dictionary prompt with the tail of the text said so far, keeping a shorter tail for
 * dense scripts.
 */
#include "ui/core/dictation/chunk_language.h"

#include "ui/core/postprocess/dense_script.h"

#include <QHash>

namespace orvik::ui {

std::optional<QString> settleChunkLanguage(const std::optional<QString> &detectedLanguage, const QString &chunkText,
                                           const QStringList &inputLanguages)
{
    // Full English names map to codes; anything else, such as an already short code, passes
    // through unchanged.
    static const QHash<QString, QString> kNames = {
        {QStringLiteral("english"), QStringLiteral("en")},    {QStringLiteral("hebrew"), QStringLiteral("he")},
        {QStringLiteral("russian"), QStringLiteral("ru")},    {QStringLiteral("spanish"), QStringLiteral("es")},
        {QStringLiteral("french"), QStringLiteral("fr")},     {QStringLiteral("german"), QStringLiteral("de")},
        {QStringLiteral("portuguese"), QStringLiteral("pt")},
    };
    QString detected = detectedLanguage.value_or(QString()).trimmed().toLower();
    detected = kNames.value(detected, detected);
    // A named language outside the input languages settles nothing, and the script count is not
    // tried then.
    if (!detected.isEmpty() && detected != QLatin1StringView("auto")) {
        if (inputLanguages.contains(detected))
            return detected;
        return std::nullopt;
    }

    int hebrew = 0;
    int cyrillic = 0;
    int latin = 0;
    for (const QChar c : chunkText) {
        const char16_t u = c.unicode();
        // Counted: the Hebrew block, the Cyrillic block, ASCII letters and the accented Latin
        // range; digits, punctuation and other scripts count for nothing.
        if (u >= 0x0590 && u <= 0x05FF)
            ++hebrew;
        else if (u >= 0x0400 && u <= 0x04FF)
            ++cyrillic;
        else if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0x00C0 && u <= 0x024F))
            ++latin;
    }
    const int total = hebrew + cyrillic + latin;
    // A chunk of only digits or punctuation settles nothing.
    if (total == 0)
        return std::nullopt;
    // Ties go to Hebrew, then Cyrillic, then Latin.
    int best = hebrew;
    // Example: "שלום hi" counts 4 Hebrew and 2 Latin letters and settles "he"; any Latin win
    // settles "en".
    QString code = QStringLiteral("he");
    if (cyrillic > best) {
        best = cyrillic;
        code = QStringLiteral("ru");
    }
    if (latin > best) {
        best = latin;
        code = QStringLiteral("en");
    }
    if (best * 10 < total * 3)
        return std::nullopt;
    return code;
}

QString chunkPrompt(const QString &dictionaryPrompt, const QString &priorText, const QString &chunkLanguage)
{
    static const QStringList kShortContext = {QStringLiteral("he"), QStringLiteral("ru"), QStringLiteral("ar"),
                                              QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("ko")};
    // Context sizes: 600 by default, 80 for the short-context languages, and for "auto" 80 or 200
    // depending on the script of the last 200 characters said.
    qsizetype length = 600;
    if (kShortContext.contains(chunkLanguage))
        length = 80;
    else if (chunkLanguage == QLatin1StringView("auto"))
        length = isDenseScript(QStringView(priorText).right(200)) ? 80 : 200;
    const QString context = priorText.right(length);
    QStringList parts;
    if (!dictionaryPrompt.isEmpty())
        parts << dictionaryPrompt;
    if (!context.isEmpty())
        parts << context;
    // The cap keeps the end of the joined text, so an overlong dictionary prompt loses its start
    // first: for "he", a 150-character prompt plus a space plus 80 context characters is 231, cut
    // to the last 180.
    return parts.join(QLatin1Char(' ')).right(length + 100);
}

}  // namespace orvik::ui
