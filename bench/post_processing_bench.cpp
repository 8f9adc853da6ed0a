// Post-processing of one finished dictation: about 2,000 characters of
// speech with spoken commands, against 100 snippets (budget: 200 µs).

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

// The same with the snippet list prepared on every call.
void BM_PostProcessUnpreparedSnippets(benchmark::State &state)
{
    const QString text = dictation(2000);
    const QList<TextSnippet> list = snippets();
    for (auto _ : state)
        benchmark::DoNotOptimize(postProcess(text, true, QStringLiteral("en"), list));
    state.SetLabel("2000 characters, 100 snippets prepared per call");
}
BENCHMARK(BM_PostProcessUnpreparedSnippets)->Unit(benchmark::kMicrosecond);

// A dictation without a single command or trigger: the common case.
void BM_PostProcessPlainText(benchmark::State &state)
{
    QString text;
    while (text.size() < 2000)
        text += QStringLiteral("We looked at the numbers again and they hold up well across the regions. ");
    text.truncate(2000);
    const SnippetExpander expander(snippets());
    for (auto _ : state)
        benchmark::DoNotOptimize(postProcess(text, true, QStringLiteral("en"), expander));
    state.SetLabel("2000 characters without commands, 100 prepared snippets");
}
BENCHMARK(BM_PostProcessPlainText)->Unit(benchmark::kMicrosecond);

}  // namespace
