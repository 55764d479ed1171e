// A search of a library of 5,000 documents in 200 folders for a word in 1 % of the names, through
// real HTTP: one step (one folder read and answered) and the whole search, step after step until
// "more" is "false".
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds a throwaway library on disk, serves it over HTTP and times a search of it. Both
// benchmarks share the one fixture that Library() makes. Requests carry no search position, so the
// service itself keeps the progress: Start() opens a search and each "continueSearch" moves it on
// until More() says no. SearchStep times single continuations, while WholeSearch times the full
// sequence and checks its total.
const int kFolders = 200;
const int kFilesPerFolder = 25;
// Every hundredth file is named with the word.
const int kMatchEvery = 100;

struct SearchedLibrary {
    SearchedLibrary()
    {
        // The process id keeps runs at the same time out of each other's folders.
        fRoot = fs::temp_directory_path() / ("velmo_search_bench_" + std::to_string(::getpid()));
        int file = 0;
        for (int f = 0; f < kFolders; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "Folder %03d", f);
            fs::path path = fRoot / "Library" / folder;
            fs::create_directories(path);
            for (int i = 0; i < kFilesPerFolder; ++i, ++file) {
                // The number runs on across folders, so files 0, 100, 200 up to 4900 get the word:
                // 50 files, one in every fourth folder.
                std::string name = (file % kMatchEvery == 0 ? "Tree " : "Item ") + std::to_string(file) + ".velm";
                std::ofstream(path / name) << "velm";
            }
        }
        fService.SetRootFolder((fRoot / "Library").string());
        test::StartOnFreePort(fService);
        fToken = fService.GetToken().c_str();
    }
    ~SearchedLibrary()
    {
        // The service stops before its files are deleted beneath it.
        fService.Stop();
        // With an error code, a failed delete does not throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    test::HttpReply Call(const std::string& op, const test::ApiVars& vars = {})
    {
        return test::CallApi(fService.GetPort(), fToken, op, vars);
    }
    test::HttpReply Start() { return Call("search", { { "key", "tree" }, { "categoryIds", "" } }); }

    fs::path fRoot;
    test::LaterOpsRecorder fService;
    std::string fToken;
};

SearchedLibrary& Library()
{
    // Made on the first call and kept until exit, so the 5,000 files are written once for both
    // benchmarks.
    static SearchedLibrary library;
    return library;
}

bool More(const test::HttpReply& reply)
{
    // A body without the mark, even an empty one, counts as the end, so a failed reply cannot keep
    // a loop running.
    return reply.body.find("more=\"true\"") != std::string::npos;
}

std::size_t Matches(const test::HttpReply& reply)
{
    std::size_t count = 0;
    // The space after the name keeps longer element names from being counted.
    for (std::size_t at = reply.body.find("<Item "); at != std::string::npos; at = reply.body.find("<Item ", at + 1))
        ++count;
    return count;
}

// One "continueSearch": a folder of 25 documents read, judged and answered.
void SearchStep(benchmark::State& state)
{
    SearchedLibrary& library = Library();
    if (!library.fService.IsRunning()) {
        state.SkipWithError("the service did not start");
        return;
    }
    bool more = More(library.Start());
    for (auto _ : state) {
        if (!more)
            more = More(library.Start()); // the whole library searched: the next search, untimed
        auto start = std::chrono::steady_clock::now();
        test::HttpReply reply = library.Call("continueSearch");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (reply.status != 200) {
            state.SkipWithError("a step went unanswered");
            return;
        }
        more = More(reply);
    }
    // The loop may end in the middle of a search, which would otherwise stay open in the shared
    // service.
    library.Call("cancelSearch");
}

// "search" and every "continueSearch" until the library has been searched.
void WholeSearch(benchmark::State& state)
{
    SearchedLibrary& library = Library();
    if (!library.fService.IsRunning()) {
        state.SkipWithError("the service did not start");
        return;
    }
    long steps = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        test::HttpReply reply = library.Start();
        // Both totals start afresh in each iteration, so the check and the counters describe the
        // last search.
        steps = 1;
        found = Matches(reply);
        while (More(reply)) {
            reply = library.Call("continueSearch");
            ++steps;
            found += Matches(reply);
        }
    }
    // 200 * 25 / 100 = 50 matches are expected.
    if (found != static_cast<std::size_t>(kFolders * kFilesPerFolder / kMatchEvery))
        state.SkipWithError("not every match was found");
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["matches"] = static_cast<double>(found);
}

// Manual time makes the benchmark use the value from SetIterationTime, which leaves out the
// restarts.
BENCHMARK(SearchStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
