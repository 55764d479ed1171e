// "scanFolder" of a library folder of 2,000 documents, each with its PNG picture, through real
// HTTP: one reply at a time (its time is the benchmark's), and 8 clients at once (requests per
// second as a counter).
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ScanFolderReply looks for the name of the last document, number 1999, so a change here needs the
// same change there.
const int kDocuments = 2000;

// A library of one folder of documents and pictures, and the service over it; removed at the end.
struct ScannedLibrary {
    // The order matters: the files exist before the service starts, and the request is built after
    // it, when the port it names is known. Building the request once keeps that work out of the
    // timed loops.
    ScannedLibrary()
    {
        fRoot = fs::temp_directory_path() / ("velmo_scan_bench_" + std::to_string(::getpid()));
        fs::create_directories(fRoot / "Library" / "Props");
        for (int i = 0; i < kDocuments; ++i) {
            std::string name = "Prop " + std::to_string(i);
            // The stream is a temporary, closed at the end of the statement, so the scan finds the
            // file complete. The contents are a few placeholder bytes, not a real document or
            // picture.
            std::ofstream(fRoot / "Library" / "Props" / (name + ".velm")) << "velm";
            std::ofstream(fRoot / "Library" / "Props" / (name + ".png")) << "png";
        }
        fService.SetRootFolder((fRoot / "Library").string());
        test::StartOnFreePort(fService);
        std::string id = (fRoot / "Library" / "Props").string();
        fRequest = test::MakeRequest("GET",
                                     "/apps/hvl/api.py?op=scanFolder&token=" + std::string(fService.GetToken().c_str())
                                         + "&id=" + id,
                                     { test::HostHeader(fService.GetPort()) });
    }
    ~ScannedLibrary()
    {
        // The service stops before its folder is deleted. The error code overload keeps a failed
        // removal from throwing out of the destructor, which would end the process.
        fService.Stop();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    fs::path fRoot;
    test::LaterOpsRecorder fService;
    std::string fRequest;
};

ScannedLibrary& Library()
{
    // Built on first use, shared by both benchmarks and torn down at exit. Each fetches it before
    // its loop, so writing 4,000 files is not timed.
    static ScannedLibrary library;
    return library;
}

void ScanFolderReply(benchmark::State& state)
{
    ScannedLibrary& library = Library();
    if (!library.fService.IsRunning()) {
        state.SkipWithError("the service did not start");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        test::HttpReply reply = test::Exchange(library.fService.GetPort(), library.fRequest, 30000);
        // A reply counts when its status is 200 and it names the last document; otherwise the
        // benchmark stops with an error. This search of the body is within the timed part.
        if (reply.status != 200 || reply.body.find("Prop 1999.velm") == std::string::npos) {
            state.SkipWithError("no full listing came");
            return;
        }
        bytes = reply.raw.size();
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

void ScanFolderEightClients(benchmark::State& state)
{
    ScannedLibrary& library = Library();
    if (!library.fService.IsRunning()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const int kClients = 8, kEach = 5;
    double seconds = 0;
    long requests = 0;
    for (auto _ : state) {
        // Eight threads add to this counter, hence the atomic. They hold it by reference, so they
        // are joined before it goes out of scope.
        std::atomic<long> answered{ 0 };
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                // One iteration sends 8 x 5 = 40 requests. An answer other than 200 is left out of
                // the count though its time stays in, which lowers the rate.
                for (int r = 0; r < kEach; ++r)
                    if (test::Exchange(library.fService.GetPort(), library.fRequest, 30000).status == 200)
                        ++answered;
            });
        for (std::thread& client : clients)
            client.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        requests += answered.load();
    }
    // Answered requests over the summed wall time, thread start and join included: 120 answers in
    // 2 seconds would give 60.
    state.counters["requests_per_s"] = static_cast<double>(requests) / seconds;
}

// Wall time is used because the service's work and the waiting for a reply do not show in the CPU
// time of the benchmark's own thread.
BENCHMARK(ScanFolderReply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScanFolderEightClients)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
