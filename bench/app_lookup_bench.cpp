// App suggestion lookup: one window snapshot against the built index, and the
// cost of building the index itself.

#include "ui/features/catalogue/app_catalogue.h"
#include "ui/features/catalogue/app_index.h"
#include "ui/features/catalogue/app_lookup.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace orvik::ui;

namespace {

// Typical snapshots from a Linux desktop; the unknown title in a browser
// is the worst case, as every title pattern is tried.
const std::vector<WindowSnapshot> &snapshots()
{
    static const std::vector<WindowSnapshot> list = {
        {.rawProcess = "firefox-esr",
         .rawBundle = "org.mozilla.firefox",
         .rawTitle = "Weather forecast for the week — Mozilla Firefox"},
        {.rawProcess = "chrome",
         .rawBundle = "com.google.Chrome",
         .rawTitle = "Pull request #12 · github.com/acme/site/pull/12"},
        {.rawProcess = "code",
         .rawBundle = "com.visualstudio.code",
         .rawTitle = "main.cpp - orvik - Visual Studio Code"},
        {.rawProcess = "gnome-terminal-server", .rawBundle = "org.gnome.Terminal", .rawTitle = "user@host: ~/src"},
        {.rawProcess = "slack", .rawBundle = "com.slack.Slack", .rawTitle = "general - Acme - Slack"},
        {.rawProcess = "thunderbird", .rawTitle = "Inbox (4) - Mozilla Thunderbird"},
    };
    return list;
}

void BM_LookupWorstCase(benchmark::State &state)
{
    const AppIndex &index = appIndex();
    const WindowSnapshot &snapshot = snapshots().front();
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupApp(snapshot, index));
}
BENCHMARK(BM_LookupWorstCase);

void BM_LookupPerSnapshot(benchmark::State &state)
{
    const AppIndex &index = appIndex();
    const auto &list = snapshots();
    for (auto _ : state) {
        for (const WindowSnapshot &snapshot : list)
            benchmark::DoNotOptimize(lookupApp(snapshot, index));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_LookupPerSnapshot);

void BM_BuildAppIndex(benchmark::State &state)
{
    const auto entries = appEntries();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildAppIndex(entries));
}
BENCHMARK(BM_BuildAppIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
