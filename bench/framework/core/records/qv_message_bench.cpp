// Loading a settings file and a string table of thousands of entries: both must grow linearly.
#include "framework/core/records/qv_message.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/text/qv_stringtable.h"

namespace {

// A file in the system's temporary folder, removed when the benchmark ends.
class BenchFile {
public:
    // The content's size ends the file name, so runs of different lengths use different files. A
    // failed open is not reported here; it shows up when the benchmark tries to load the path.
    BenchFile(const char* name, const std::string& content)
    {
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        fPath = std::string(base && *base ? base : "/tmp") + "/" + name + std::to_string(content.size());
        // Binary mode keeps the "\r\n" line ends exactly as the text builders wrote them.
        std::FILE* file = std::fopen(fPath.c_str(), "wb");
        if (file) {
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
    }
    ~BenchFile() { std::remove(fPath.c_str()); }
    const char* Path() const { return fPath.c_str(); }

private:
    std::string fPath;
};

// Names shaped like preference keys, values like the colours and sizes they hold.
std::string SettingsText(int64_t entries)
{
    std::string text;
    // Entry 978 becomes the name Preferences/Panel978/Size, a tab and the value "1 240", as 978 %
    // 977 is 1. Names are unique, while values repeat.
    for (int64_t i = 0; i < entries; ++i)
        text += "\"Preferences/Panel" + std::to_string(i) + "/Size\"\t\"" + std::to_string(i % 977) + " 240\"\r\n";
    // The closing marker comes on top of the entries, and LoadSettingsFile expects a name count
    // equal to the entries alone, so the marker must not count as a name.
    return text + "\"QV_Message_end\"\t\"TRUE\"\r\n";
}

// Most entries in one big record, as a string table's "/Strings" section is.
std::string StringTableText(int64_t entries)
{
    std::string text;
    for (int64_t i = 0; i < entries; ++i) {
        // One entry in ten goes to /Menus: 10 gives /Menus/Menu1, while 11 gives /Strings/Label11.
        if (i % 10 == 0)
            text += "/Menus/Menu" + std::to_string(i / 10) + "=Menu " + std::to_string(i) + "\r\n";
        else
            text += "/Strings/Label" + std::to_string(i) + "=Label text number " + std::to_string(i) + "\r\n";
    }
    return text;
}

void LoadSettingsFile(benchmark::State& state)
{
    BenchFile file("velmo_bench_settings_", SettingsText(state.range(0)));
    for (auto _ : state) {
        // A new message for each pass keeps names from piling up between loads; its construction
        // and destruction are timed too.
        QV_Message settings;
        if (!settings.Load(file.Path()) || settings.CountNames() != state.range(0))
            state.SkipWithError("the settings file did not load whole");
        benchmark::DoNotOptimize(settings.CountNames());
    }
    state.SetComplexityN(state.range(0));
    // Entries per second, inverted, gives seconds per entry: 5000 entries in 1 ms come out as
    // 2e-7, which is 200 ns. Linear loading keeps this figure level between the two sizes.
    state.counters["ns_per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}
// Complexity() without an argument fits the growth order itself, from the sizes passed to
// SetComplexityN.
BENCHMARK(LoadSettingsFile)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

void LoadStringTable(benchmark::State& state)
{
    BenchFile file("velmo_bench_strings_", StringTableText(state.range(0)));
    for (auto _ : state) {
        QV_StringTable table;
        if (!table.Load(file.Path()))
            state.SkipWithError("the string table did not load");
        // Label1 is in the table at either size, because 1 is not a multiple of ten.
        benchmark::DoNotOptimize(table.Lookup("/Strings/Label1=default"));
    }
    state.SetComplexityN(state.range(0));
    state.counters["ns_per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}
BENCHMARK(LoadStringTable)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
