#include "ui/core/postprocess/voice_commands.h"

#include "ui/core/postprocess/spoken_phrase.h"

#include <QList>

#include <algorithm>
#include <array>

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
};

struct CompiledTable {
    QList<CompiledRow> scratch;
    // Per replacing action, in kReplacingActions order. Within one action a
    // longer phrase goes first, so "bullet point" is not read as "bullet"
    // followed by the French "point".
    std::array<QList<CompiledRow>, kReplacingActions.size()> replacing;
    QRegularExpression any;  // every phrase of every row
};

const CompiledTable &table()
{
    static const CompiledTable compiled = [] {
        CompiledTable t;
        QStringList alternatives;
        for (const CommandRow &row : kRows) {
            QString pattern = phrasePattern(row.script, QString::fromUtf8(row.phrase));
            alternatives.append(QStringLiteral("(?:") + pattern + QStringLiteral(")"));
            if (row.action == Action::ScratchThat) {
                t.scratch.append({row.action, compilePhrase(pattern + kPhraseTail), {}});
                continue;
            }
            const auto slot = std::ranges::find(kReplacingActions, row.action) - kReplacingActions.begin();
            t.replacing[slot].append(
                {row.action, compilePhrase(pattern),
                 row.replacement ? QString::fromUtf8(row.replacement) : defaultReplacement(row.action)});
        }
        for (auto &rows : t.replacing) {
            std::ranges::stable_sort(rows, std::greater<>(),
                                     [](const CompiledRow &r) { return r.pattern.pattern().size(); });
        }
        t.any = compilePhrase(alternatives.join(u'|'));
        return t;
    }();
    return compiled;
}

bool isSentenceEnd(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == u'。' || c == u'！' || c == u'？';
}

QString scratchThat(const QString &text)
{
    struct Span {
        qsizetype start;
        qsizetype end;
    };
    QList<Span> spans;
    for (const CompiledRow &row : table().scratch) {
        for (const QRegularExpressionMatch &m : row.pattern.globalMatch(text))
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

QString tidyLine(const QString &line)
{
    static const QRegularExpression blankRuns(QStringLiteral("[ \\t]+"));
    static const QRegularExpression beforePunctuation(kWhitespaceClass + QStringLiteral("+(?=[,.?])"));
    QString tidied = line;
    tidied.replace(blankRuns, QStringLiteral(" "));
    tidied.remove(beforePunctuation);
    return tidied.trimmed();
}

QString tidy(const QString &text)
{
    static const QRegularExpression bulletLine(QStringLiteral("^[ \\t]*-[ \\t]+(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        const QRegularExpressionMatch bullet = bulletLine.match(line);
        if (bullet.hasMatch()) {
            const QString content = tidyLine(bullet.captured(1));
            line = content.isEmpty() ? QStringLiteral("-") : QStringLiteral("- ") + content;
        } else {
            line = tidyLine(line);
        }
    }
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

}  // namespace

QString applyVoiceCommands(const QString &text)
{
    const CompiledTable &t = table();
    if (!t.any.match(text).hasMatch())
        return tidy(text);
    QString result = scratchThat(text);
    for (const auto &rows : t.replacing) {
        for (const CompiledRow &row : rows)
            result.replace(row.pattern, row.replacement);
    }
    return tidy(result);
}

}  // namespace orvik::ui
