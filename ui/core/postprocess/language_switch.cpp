#include "ui/core/postprocess/language_switch.h"

#include "ui/core/postprocess/spoken_phrase.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvik::ui {
namespace {
struct SwitchRow {
    QString language;
    QRegularExpression pattern;
    size_t command;  // the group's command word in Table::commands
};

struct Target {
    const char *name;
    const char *code;
};

// The switch rows in table order, and the command word of each group of
// rows: every row's phrase holds its group's command word, so a text without
// any of them holds no switch.
struct Table {
    QList<SwitchRow> rows;
    PhraseWords commands;
};

Table buildTable()
{
    Table table;
    size_t group = 0;
    auto add = [&table, &group](const QString &pattern, const char *code) {
        table.rows.append({QString::fromLatin1(code), compilePhrase(pattern + kPhraseTail), group});
    };
    auto command = [&table, &group](const QString &word) { group = table.commands.add(word); };
    command(QStringLiteral("switch"));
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
    command(QStringLiteral("עבור"));
    for (const Target &t : {Target{"אנגלית", "en"}, {"עברית", "he"}, {"רוסית", "ru"}}) {
        add(phrasePattern(PhraseScript::Bounded,
                          QStringList{literalWord(QStringLiteral("עבור")),
                                      QStringLiteral("ל?") + literalWord(QString::fromUtf8(t.name))}),
            t.code);
    }
    auto bounded = [&add, &command](const char *words, std::initializer_list<Target> targets) {
        command(QString::fromUtf8(words).section(u' ', 0, 0));
        for (const Target &t : targets) {
            add(phrasePattern(PhraseScript::Bounded, QString::fromUtf8(words) + u' ' + QString::fromUtf8(t.name)),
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
    command(QStringLiteral("切换到"));
    for (const Target &t :
         {Target{"英语", "en"}, {"西班牙语", "es"}, {"德语", "de"}, {"中文", "zh"}, {"日语", "ja"}, {"法语", "fr"}})
        add(phrasePattern(PhraseScript::Unbounded, QStringLiteral("切换到") + QString::fromUtf8(t.name)), t.code);
    command(QStringLiteral("に切り替えて"));
    for (const Target &t : {Target{"英語", "en"},
                            {"スペイン語", "es"},
                            {"ドイツ語", "de"},
                            {"中国語", "zh"},
                            {"日本語", "ja"},
                            {"フランス語", "fr"}})
        add(phrasePattern(PhraseScript::Unbounded, QString::fromUtf8(t.name) + QStringLiteral("に切り替えて")), t.code);
    return table;
}

const Table &table()
{
    static const Table built = buildTable();
    return built;
}

bool endsSentencePart(QChar c)
{
    return c == u',' || c == u'.' || c == u'?' || c == u'!';
}

// The text left after removing commands, made neat in one pass: runs of two
// or more spaces or tabs become one space, whitespace before ",", ".", "?"
// and "!" goes, spaces and tabs before a line break go, and the ends are
// trimmed.
QString tidy(const QString &text)
{
    QString tidied(text.size(), Qt::Uninitialized);  // never grows
    char16_t *const begin = reinterpret_cast<char16_t *>(tidied.data());
    char16_t *out = begin;
    const char16_t *in = QStringView(text).utf16();
    const char16_t *const end = in + text.size();
    while (in != end) {
        if (!isPhraseWhitespace(*in)) {
            *out++ = *in++;
            continue;
        }
        const char16_t *runEnd = in;
        while (runEnd != end && isPhraseWhitespace(*runEnd))
            ++runEnd;
        if (runEnd != end && endsSentencePart(*runEnd)) {
            in = runEnd;
            continue;
        }
        while (in != runEnd) {
            if (!isBlank(*in)) {
                *out++ = *in++;
                continue;
            }
            const char16_t *blanksEnd = in;
            while (blanksEnd != runEnd && isBlank(*blanksEnd))
                ++blanksEnd;
            const bool beforeLineBreak =
                blanksEnd != runEnd &&
                (*blanksEnd == u'\n' || (*blanksEnd == u'\r' && blanksEnd + 1 != runEnd && blanksEnd[1] == u'\n'));
            if (!beforeLineBreak)
                *out++ = blanksEnd - in >= 2 ? u' ' : *in;
            in = blanksEnd;
        }
    }
    tidied.truncate(out - begin);
    return std::move(tidied).trimmed();
}

}  // namespace

LanguageSwitch switchLanguage(const QString &text)
{
    const Table &t = table();
    LanguageSwitch result;
    // Most dictations hold no switch at all, which the command words alone
    // tell in one pass. A row is searched for only where its group's word
    // stands: in the spoken text to find the language, in the text left so
    // far to remove it (a removal can bring a word's parts together).
    const std::vector<bool> spoken = t.commands.findIn(text);
    if (std::ranges::none_of(spoken, std::identity())) {
        result.text = tidy(text);
        return result;
    }
    const QRegularExpression::MatchOptions options = phraseSearchOptions(text);
    qsizetype latestStart = -1;
    QString working = text;
    std::vector<bool> left = spoken;
    for (const SwitchRow &row : t.rows) {
        // The latest command spoken wins; at an equal start the later row does.
        if (spoken[row.command]) {
            for (const QRegularExpressionMatch &match :
                 row.pattern.globalMatch(text, 0, QRegularExpression::NormalMatch, options)) {
                if (match.capturedStart() >= latestStart) {
                    latestStart = match.capturedStart();
                    result.language = row.language;
                }
            }
        }
        if (left[row.command]) {
            QString removed = replacePhrase(working, row.pattern, {}, options);
            if (removed.size() != working.size()) {
                working = std::move(removed);
                left = t.commands.findIn(working);
            }
        }
    }
    result.text = tidy(working);
    return result;
}

QStringList languageSwitchWords()
{
    QStringList words;
    for (const std::u32string &word : table().commands.words())
        words.append(QString::fromUcs4(word.data(), qsizetype(word.size())));
    return words;
}

}  // namespace orvik::ui
