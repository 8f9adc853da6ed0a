// Post-processing of one finished dictation of 2,000 characters against 100
// snippets (budget: 200 µs for any dictation): ordinary speech with and
// without spoken commands, and the kinds of text that cost the most.

#include "ui/core/postprocess/post_processing.h"

#include <benchmark/benchmark.h>

using namespace orvik::ui;

namespace {

// Dictation-like text of at least `length` characters: sentences with spoken
// punctuation, a paragraph break, a list, a correction and two snippet
// triggers, repeated.
QString dictation(qsizetype length)
{
    const QString block = QStringLiteral(
        "Hi team comma thanks for the update on the release period I went through the notes this morning and "
        "I think we are in good shape comma but there are two things I want to flag before Friday period "
        "new paragraph first comma the migration script still needs a dry run against the staging copy "
        "question mark no wait scratch that comma we already did that on Tuesday period second comma "
        "the list for the launch bullet update the changelog bullet point tag the build bullet tell support "
        "new line my email is in the signature sign off ");
    QString text;
    while (text.size() < length)
        text += block;
    text.truncate(length);
    return text;
}

QList<TextSnippet> snippets()
{
    QList<TextSnippet> list;
    list.append({QStringLiteral("sign off"), QStringLiteral("Best regards,\nDana Levi\nOrvik team")});
    list.append({QStringLiteral("my email"), QStringLiteral("dana@example.com")});
    for (int i = 0; list.size() < 100; ++i)
        list.append({QStringLiteral("shortcut number %1").arg(i), QStringLiteral("expanded text %1").arg(i)});
    return list;
}

void BM_PostProcess(benchmark::State &state)
{
    const QString text = dictation(2000);
    const SnippetExpander expander(snippets());
    for (auto _ : state)
        benchmark::DoNotOptimize(postProcess(text, true, QStringLiteral("en"), expander));
    state.SetLabel("2000 characters, 100 prepared snippets");
}
BENCHMARK(BM_PostProcess)->Unit(benchmark::kMicrosecond);

// The same with the snippet list as the app keeps it, prepared on the first
// call and kept while it stays the same.
void BM_PostProcessUnpreparedSnippets(benchmark::State &state)
{
    const QString text = dictation(2000);
    const QList<TextSnippet> list = snippets();
    for (auto _ : state)
        benchmark::DoNotOptimize(postProcess(text, true, QStringLiteral("en"), list));
    state.SetLabel("2000 characters, 100 snippets as a list");
}
BENCHMARK(BM_PostProcessUnpreparedSnippets)->Unit(benchmark::kMicrosecond);

QString repeated(const QString &block, qsizetype length = 2000)
{
    QString text;
    while (text.size() < length)
        text += block;
    text.truncate(length);
    return text;
}

void run(benchmark::State &state, const QString &text, const char *label)
{
    const SnippetExpander expander(snippets());
    for (auto _ : state)
        benchmark::DoNotOptimize(postProcess(text, true, QStringLiteral("en"), expander));
    state.SetLabel(label);
}

// A dictation without a single command or trigger: the common case.
void BM_PostProcessPlainText(benchmark::State &state)
{
    run(state, repeated(QStringLiteral("We looked at the numbers again and they hold up well across the regions. ")),
        "2000 characters without commands, 100 prepared snippets");
}
BENCHMARK(BM_PostProcessPlainText)->Unit(benchmark::kMicrosecond);

// The same in Cyrillic: no fast path for ASCII letters.
void BM_PostProcessPlainCyrillic(benchmark::State &state)
{
    run(state, repeated(QStringLiteral("Мы снова посмотрели на цифры, и они хорошо держатся по всем регионам. ")),
        "2000 Cyrillic characters without commands, 100 prepared snippets");
}
BENCHMARK(BM_PostProcessPlainCyrillic)->Unit(benchmark::kMicrosecond);

// A command every few words: each one is a match to replace.
void BM_PostProcessDenseCommands(benchmark::State &state)
{
    run(state, repeated(QStringLiteral("milk comma eggs new line bread period ")),
        "2000 characters, a command every other word");
}
BENCHMARK(BM_PostProcessDenseCommands)->Unit(benchmark::kMicrosecond);

// A language switch every few words: every switch row is searched for and
// removed.
void BM_PostProcessLanguageSwitches(benchmark::State &state)
{
    run(state, repeated(QStringLiteral("switch to german hallo ")), "2000 characters, a language switch in every 23");
}
BENCHMARK(BM_PostProcessLanguageSwitches)->Unit(benchmark::kMicrosecond);

// Every snippet spoken once: each one changes the text the next one reads.
void BM_PostProcessEverySnippet(benchmark::State &state)
{
    QString block;
    for (const TextSnippet &snippet : snippets())
        block += snippet.trigger + u' ';
    run(state, repeated(block), "2000 characters: every trigger, one after another");
}
BENCHMARK(BM_PostProcessEverySnippet)->Unit(benchmark::kMicrosecond);

// Triggers that almost match everywhere: most places where a trigger could
// begin hold one that differs only in its last character.
void BM_PostProcessNearMisses(benchmark::State &state)
{
    run(state, repeated(QStringLiteral("shortcut number x ")), "2000 characters of near misses for 98 triggers");
}
BENCHMARK(BM_PostProcessNearMisses)->Unit(benchmark::kMicrosecond);

}  // namespace
