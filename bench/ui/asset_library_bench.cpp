// Scanning a large library (5 000 model files in 500 folders, a temporary tree): the scan alone
// and the scan with grouping, as the selector's background thread runs them, and a selector's
// whole setLibrary until the library shows (scan, grouping, then folder menu and selection on
// the message thread). The file system's cache is warm after the first run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ui/controls/asset_scanner.h"
#include "ui/controls/asset_selector.h"

namespace {

// 50 makers with 10 amplifier folders each, 10 files per amplifier folder.
class LargeLibrary {
public:
    LargeLibrary()
    {
        char pattern[] = "/tmp/vantrel-large-library-XXXXXX";
        root = juce::File(juce::String(mkdtemp(pattern)));
        for (int maker = 0; maker < 50; ++maker)
            for (int amp = 0; amp < 10; ++amp) {
                const auto folder =
                    root.getChildFile("Maker " + juce::String(maker)).getChildFile("Amp " + juce::String(amp));
                folder.createDirectory();
                for (int capture = 0; capture < 10; ++capture)
                    folder.getChildFile("Capture " + juce::String(capture) + ".nam").replaceWithText("{}");
            }
    }
    ~LargeLibrary() { root.deleteRecursively(); }

    juce::File root;
};

LargeLibrary& library()
{
    static LargeLibrary instance;
    return instance;
}

void Scan(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(AssetScanner::scan(library().root, "*.nam"));
}
BENCHMARK(Scan)->Unit(benchmark::kMillisecond);

void ScanAndGroup(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AssetScanner::groupByFolder(AssetScanner::scan(library().root, "*.nam"), library().root));
}
BENCHMARK(ScanAndGroup)->Unit(benchmark::kMillisecond);

void SelectorSetLibrary(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    AssetSelector selector;
    int selections = 0;
    selector.onAssetSelected = [&](const juce::File&) { ++selections; };
    for (auto _ : state) {
        selector.setLibrary({library().root}, "*.nam", {});
        while (selector.isScanning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    state.counters["folders_in_menu"] = (double) selector.getFolderMenuItems().size();
    benchmark::DoNotOptimize(selections);
}
BENCHMARK(SelectorSetLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
