#include "ui/core/postprocess/language_switch.h"

#include "ui/core/postprocess/spoken_phrase.h"

#include <QList>

namespace orvik::ui {
namespace {
struct SwitchRow {
    QString language;
    QRegularExpression pattern;
};

struct Target {
    const char *name;
    const char *code;
};

QList<SwitchRow> buildRows()
{
    QList<SwitchRow> rows;
    auto add = [&rows](const QString &pattern, const char *code) {
        rows.append({QString::fromLatin1(code), compilePhrase(pattern + kPhraseTail)});
    };
    const QString gap = QStringLiteral("(?:") + kWhitespaceClass + QStringLiteral("|-)+");
    for (const Target &t : {Target{"english", "en"},
                            {"hebrew", "he"},
                            {"russian", "ru"},
                            {"french", "fr"},
                            {"spanish", "es"},
                            {"german", "de"},
                            {"chinese", "zh"},
                            {"japanese", "ja"}}) {
        add(QStringLiteral("\\bswitch") + gap + QStringLiteral("(?:language") + gap + QStringLiteral(")?to") + gap +
                QString::fromLatin1(t.name) + QStringLiteral("\\b"),
            t.code);
    }
    // Hebrew: "עבור", whitespace, then the name with an optional ל joined to it.
    for (const Target &t : {Target{"אנגלית", "en"}, {"עברית", "he"}, {"רוסית", "ru"}}) {
        add(phrasePattern(PhraseScript::Bounded,
                          QStringList{literalWord(QStringLiteral("עבור")),
                                      QStringLiteral("ל?") + literalWord(QString::fromUtf8(t.name))}),
            t.code);
    }
    auto bounded = [&add](const char *command, std::initializer_list<Target> targets) {
        for (const Target &t : targets) {
            add(phrasePattern(PhraseScript::Bounded, QString::fromUtf8(command) + u' ' + QString::fromUtf8(t.name)),
                t.code);
        }
    };
    bounded("переключись на", {{"английский", "en"}, {"иврит", "he"}, {"русский", "ru"}});
    bounded("passe en", {{"français", "fr"},
                         {"anglais", "en"},
                         {"espagnol", "es"},
                         {"allemand", "de"},
                         {"chinois", "zh"},
                         {"japonais", "ja"}});
    bounded(
        "cambia a",
        {{"inglés", "en"}, {"español", "es"}, {"alemán", "de"}, {"chino", "zh"}, {"japonés", "ja"}, {"francés", "fr"}});
    bounded("wechsle zu", {{"englisch", "en"},
                           {"spanisch", "es"},
                           {"deutsch", "de"},
                           {"chinesisch", "zh"},
                           {"japanisch", "ja"},
                           {"französisch", "fr"}});
    for (const Target &t :
         {Target{"英语", "en"}, {"西班牙语", "es"}, {"德语", "de"}, {"中文", "zh"}, {"日语", "ja"}, {"法语", "fr"}})
        add(phrasePattern(PhraseScript::Unbounded, QStringLiteral("切换到") + QString::fromUtf8(t.name)), t.code);
    for (const Target &t : {Target{"英語", "en"},
                            {"スペイン語", "es"},
                            {"ドイツ語", "de"},
                            {"中国語", "zh"},
                            {"日本語", "ja"},
                            {"フランス語", "fr"}})
        add(phrasePattern(PhraseScript::Unbounded, QString::fromUtf8(t.name) + QStringLiteral("に切り替えて")), t.code);
    return rows;
}

const QList<SwitchRow> &rows()
{
    static const QList<SwitchRow> table = buildRows();
    return table;
}

// Any switch phrase at all; most dictations have none, and one search
// spares the per-row work.
const QRegularExpression &anySwitch()
{
    static const QRegularExpression any = [] {
        QStringList alternatives;
        for (const SwitchRow &row : rows())
            alternatives.append(QStringLiteral("(?:") + row.pattern.pattern() + QStringLiteral(")"));
        return compilePhrase(alternatives.join(u'|'));
    }();
    return any;
}

QString tidy(QString text)
{
    static const QRegularExpression blankRuns(QStringLiteral("[ \\t]{2,}"));
    static const QRegularExpression beforePunctuation(kWhitespaceClass + QStringLiteral("+(?=[,.?!])"));
    static const QRegularExpression beforeLineBreak(QStringLiteral("[ \\t]+(?=\\r?\\n)"));
    text.replace(blankRuns, QStringLiteral(" "));
    text.remove(beforePunctuation);
    text.remove(beforeLineBreak);
    return text.trimmed();
}

}  // namespace

LanguageSwitch switchLanguage(const QString &text)
{
    LanguageSwitch result;
    if (!anySwitch().match(text).hasMatch()) {
        result.text = tidy(text);
        return result;
    }
    qsizetype latestStart = -1;
    QString working = text;
    for (const SwitchRow &row : rows()) {
        // The latest command spoken wins; at an equal start the later row does.
        for (const QRegularExpressionMatch &match : row.pattern.globalMatch(text)) {
            if (match.capturedStart() >= latestStart) {
                latestStart = match.capturedStart();
                result.language = row.language;
            }
        }
        working.remove(row.pattern);
    }
    result.text = tidy(working);
    return result;
}

}  // namespace orvik::ui
