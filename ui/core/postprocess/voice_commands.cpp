#include "ui/core/postprocess/voice_commands.h"

#include "ui/core/postprocess/spoken_phrase.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace orvik::ui {
namespace {
enum class Action { ScratchThat, NewParagraph, NewLine, QuestionMark, Comma, Period, Bullet };

struct CommandRow {
    Action action;
    PhraseScript script;
    const char *phrase;                 // words separated by single spaces
    const char *replacement = nullptr;  // instead of the action's own
};

// Per language in the order scratch that, new paragraph, new line, question
// mark, comma, period, bullet; further forms follow the first of their kind.
constexpr CommandRow kRows[] = {
    {Action::ScratchThat, PhraseScript::English, "scratch that"},
    {Action::NewParagraph, PhraseScript::English, "new paragraph"},
    {Action::NewLine, PhraseScript::English, "new line"},
    {Action::QuestionMark, PhraseScript::English, "question mark"},
    {Action::Comma, PhraseScript::English, "comma"},
    {Action::Period, PhraseScript::English, "period"},
    {Action::Period, PhraseScript::English, "full stop"},
    {Action::Bullet, PhraseScript::English, "bullet"},
    {Action::Bullet, PhraseScript::English, "bullet point"},

    {Action::ScratchThat, PhraseScript::Bounded, "מחק זה"},
    {Action::NewParagraph, PhraseScript::Bounded, "פסקה חדשה"},
    {Action::NewLine, PhraseScript::Bounded, "שורה חדשה"},
    {Action::QuestionMark, PhraseScript::Bounded, "סימן שאלה"},
    {Action::Comma, PhraseScript::Bounded, "פסיק"},
    {Action::Period, PhraseScript::Bounded, "נקודה"},
    {Action::Bullet, PhraseScript::Bounded, "תבליט"},

    {Action::ScratchThat, PhraseScript::Bounded, "забудь это"},
    {Action::NewParagraph, PhraseScript::Bounded, "новый абзац"},
    {Action::NewLine, PhraseScript::Bounded, "новая строка"},
    {Action::QuestionMark, PhraseScript::Bounded, "вопросительный знак"},
    {Action::Comma, PhraseScript::Bounded, "запятая"},
    {Action::Period, PhraseScript::Bounded, "точка"},
    {Action::Bullet, PhraseScript::Bounded, "маркер"},

    {Action::ScratchThat, PhraseScript::Bounded, "oublie ça"},
    {Action::NewParagraph, PhraseScript::Bounded, "nouveau paragraphe"},
    {Action::NewLine, PhraseScript::Bounded, "nouvelle ligne"},
    {Action::QuestionMark, PhraseScript::Bounded, "point d'interrogation"},
    {Action::Comma, PhraseScript::Bounded, "virgule"},
    {Action::Period, PhraseScript::Bounded, "point"},
    {Action::Bullet, PhraseScript::Bounded, "puce"},

    {Action::ScratchThat, PhraseScript::Bounded, "borra eso"},
    {Action::ScratchThat, PhraseScript::Bounded, "elimina eso"},
    {Action::ScratchThat, PhraseScript::Bounded, "borra lo último"},
    {Action::NewParagraph, PhraseScript::Bounded, "nuevo párrafo"},
    {Action::NewLine, PhraseScript::Bounded, "nueva línea"},
    {Action::QuestionMark, PhraseScript::Bounded, "signo de interrogación"},
    {Action::Comma, PhraseScript::Bounded, "coma"},
    {Action::Period, PhraseScript::Bounded, "punto"},
    {Action::Bullet, PhraseScript::Bounded, "viñeta"},

    {Action::ScratchThat, PhraseScript::Bounded, "vergiss das"},
    {Action::ScratchThat, PhraseScript::Bounded, "streich das"},
    {Action::ScratchThat, PhraseScript::Bounded, "lösch das"},
    {Action::NewParagraph, PhraseScript::Bounded, "neuer absatz"},
    {Action::NewLine, PhraseScript::Bounded, "neue zeile"},
    {Action::QuestionMark, PhraseScript::Bounded, "fragezeichen"},
    {Action::Comma, PhraseScript::Bounded, "komma"},
    {Action::Period, PhraseScript::Bounded, "punkt"},
    {Action::Bullet, PhraseScript::Bounded, "aufzählung"},

    {Action::ScratchThat, PhraseScript::Unbounded, "删掉这个"},
    {Action::NewParagraph, PhraseScript::Unbounded, "新段落"},
    {Action::NewLine, PhraseScript::Unbounded, "换行"},
    {Action::QuestionMark, PhraseScript::Unbounded, "问号", "？"},
    {Action::Comma, PhraseScript::Unbounded, "逗号", "，"},
    {Action::Period, PhraseScript::Unbounded, "句号", "。"},
    {Action::Bullet, PhraseScript::Unbounded, "项目符号"},

    {Action::ScratchThat, PhraseScript::Unbounded, "これを消して"},
    {Action::NewParagraph, PhraseScript::Unbounded, "新段落"},
    {Action::NewLine, PhraseScript::Unbounded, "改行"},
    {Action::QuestionMark, PhraseScript::Unbounded, "疑問符", "？"},
    {Action::Comma, PhraseScript::Unbounded, "コンマ", "、"},
    {Action::Comma, PhraseScript::Unbounded, "読点", "、"},
    {Action::Period, PhraseScript::Unbounded, "ピリオド", "。"},
    {Action::Period, PhraseScript::Unbounded, "句点", "。"},
    {Action::Bullet, PhraseScript::Unbounded, "箇条書き"},
};

constexpr std::array kReplacingActions{Action::NewParagraph, Action::NewLine, Action::Bullet,
                                       Action::QuestionMark, Action::Period,  Action::Comma};

QString defaultReplacement(Action action)
{
    switch (action) {
    case Action::NewParagraph: return QStringLiteral("\n\n");
    case Action::NewLine: return QStringLiteral("\n");
    case Action::Bullet: return QStringLiteral("\n- ");
    case Action::QuestionMark: return QStringLiteral("?");
    case Action::Period: return QStringLiteral(".");
    case Action::Comma: return QStringLiteral(",");
    case Action::ScratchThat: break;
    }
    return {};
}

struct CompiledRow {
    Action action;
    QRegularExpression pattern;
    QString replacement;
    size_t word;  // the phrase's first word in CompiledTable::words
};

struct CompiledTable {
    QList<CompiledRow> scratch;
    // Per replacing action, in kReplacingActions order. Within one action a
    // longer phrase goes first, so "bullet point" is not read as "bullet"
    // followed by the French "point".
    std::array<QList<CompiledRow>, kReplacingActions.size()> replacing;
    PhraseWords words;
};

const CompiledTable &table()
{
    static const CompiledTable compiled = [] {
        CompiledTable t;
        for (const CommandRow &row : kRows) {
            const QString phrase = QString::fromUtf8(row.phrase);
            const QString pattern = phrasePattern(row.script, phrase);
            const size_t word = t.words.add(QStringView(phrase).split(u' ').first());
            if (row.action == Action::ScratchThat) {
                t.scratch.append({row.action, compilePhrase(pattern + kPhraseTail), {}, word});
                continue;
            }
            const auto slot = std::ranges::find(kReplacingActions, row.action) - kReplacingActions.begin();
            t.replacing[slot].append(
                {row.action, compilePhrase(pattern),
                 row.replacement ? QString::fromUtf8(row.replacement) : defaultReplacement(row.action), word});
        }
        for (auto &rows : t.replacing) {
            std::ranges::stable_sort(rows, std::greater<>(),
                                     [](const CompiledRow &r) { return r.pattern.pattern().size(); });
        }
        return t;
    }();
    return compiled;
}

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == u'。' || c == u'！' || c == u'？';
}

QString scratchThat(const QString &text, const std::vector<bool> &present, QRegularExpression::MatchOptions options)
{
    struct Span {
        qsizetype start;
        qsizetype end;
    };
    QList<Span> spans;
    for (const CompiledRow &row : table().scratch) {
        if (!present[row.word])
            continue;
        for (const QRegularExpressionMatch &m :
             row.pattern.globalMatch(text, 0, QRegularExpression::NormalMatch, options))
            spans.append({m.capturedStart(), m.capturedEnd()});
    }
    if (spans.isEmpty())
        return text;
    std::ranges::stable_sort(spans, {}, &Span::start);

    QString result;
    qsizetype cut = 0;
    for (const Span &span : spans) {
        if (span.start < cut)
            continue;  // inside a phrase already dropped
        // Keep what was said before up to its last finished sentence.
        const QStringView before = QStringView(text).sliced(cut, span.start - cut);
        for (qsizetype i = before.size() - 1; i >= 0; --i) {
            if (isSentenceEnd(before.at(i))) {
                result += before.first(i + 1);
                result += u' ';
                break;
            }
        }
        cut = span.end;
    }
    result += QStringView(text).sliced(cut);
    return result;
}

// Writes one line made neat to `out` and returns the end of what it wrote:
// runs of spaces and tabs become one space, whitespace before ",", "." and
// "?" goes, and the ends are trimmed. Never writes more than it reads.
char16_t *tidyLine(QStringView line, char16_t *out)
{
    char16_t *const start = out;
    const char16_t *in = line.utf16();
    const char16_t *const end = in + line.size();
    while (in != end) {
        if (!isPhraseWhitespace(*in)) {
            *out++ = *in++;
            continue;
        }
        const char16_t *runEnd = in;
        while (runEnd != end && isPhraseWhitespace(*runEnd))
            ++runEnd;
        const bool beforePunctuation = runEnd != end && (*runEnd == u',' || *runEnd == u'.' || *runEnd == u'?');
        while (!beforePunctuation && in != runEnd) {
            if (isBlank(*in)) {
                *out++ = u' ';
                while (in != runEnd && isBlank(*in))
                    ++in;
            } else {
                *out++ = *in++;
            }
        }
        in = runEnd;
    }
    const QStringView trimmed = QStringView(start, out - start).trimmed();
    std::memmove(start, trimmed.utf16(), size_t(trimmed.size()) * sizeof(char16_t));
    return start + trimmed.size();
}

// A line of the form optional blanks, "-", blanks, content: a list item.
std::optional<QStringView> bulletContent(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != u'-')
        return std::nullopt;
    const qsizetype dash = i++;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == dash + 1)
        return std::nullopt;
    return line.sliced(i);
}

// Every line made neat, list items as "- " and their content (or "-" alone),
// and no empty lines at the end. Written in place into one buffer: a
// dictation of many short lines would otherwise pay for a string per line.
QString tidy(const QString &text)
{
    // No line grows: a list item loses at least one character before its
    // content for the one space it gains.
    QString tidied(text.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(tidied.data());
    char16_t *out = begin;
    bool first = true;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        if (!first)
            *out++ = u'\n';
        first = false;
        if (const std::optional<QStringView> content = bulletContent(line)) {
            char16_t *const item = out;
            *out++ = u'-';
            *out++ = u' ';
            out = tidyLine(*content, out);
            if (out == item + 2)
                out = item + 1;
        } else {
            out = tidyLine(line, out);
        }
    }
    // Trailing empty lines are what trailing line breaks leave.
    while (out != begin && out[-1] == u'\n')
        --out;
    tidied.truncate(out - begin);
    return tidied;
}

}  // namespace

QString applyVoiceCommands(const QString &text)
{
    const CompiledTable &t = table();
    // Editing only ever removes words or puts marks and line breaks between
    // them, so a word missing from the spoken text stays missing.
    const std::vector<bool> present = t.words.findIn(text);
    if (std::ranges::none_of(present, std::identity()))
        return tidy(text);
    const QRegularExpression::MatchOptions options = phraseSearchOptions(text);
    QString result = scratchThat(text, present, options);
    for (const auto &rows : t.replacing) {
        for (const CompiledRow &row : rows) {
            if (present[row.word])
                result = replacePhrase(result, row.pattern, row.replacement, options);
        }
    }
    return tidy(result);
}

QStringList voiceCommandWords()
{
    QStringList words;
    for (const std::u32string &word : table().words.words())
        words.append(QString::fromUcs4(word.data(), qsizetype(word.size())));
    return words;
}

}  // namespace orvik::ui
