// The library service under real HTTP clients, one new connection per request as the page makes
// them: a keyed request answered through the XML reply (a 2 KB document), with 1 to 100 clients
// at once. Counters: requests per second and the 99th-percentile latency in milliseconds.
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One service for the whole program: its start costs a port search and a hundred threads.
test::AllOpsRecorder& Service()
{
    static std::unique_ptr<test::AllOpsRecorder> service = [] {
        std::unique_ptr<test::AllOpsRecorder> made(new test::AllOpsRecorder);
        test::StartOnFreePort(*made);
        return made;
    }();
    return *service;
}

void KeyedRequests(benchmark::State& state)
{
    test::AllOpsRecorder& service = Service();
    if (!service.IsRunning()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const uint16_t port = service.GetPort();
    const std::string request = test::MakeRequest(
        "GET", "/apps/hvl/api.py?op=poll&a=1&token=" + std::string(service.GetToken().c_str()), { test::HostHeader(port) });
    const int clients = static_cast<int>(state.range(0));
    // Enough requests per round for a stable percentile, few enough to leave the ephemeral
    // ports alone.
    const int perClient = std::max(20, 2000 / clients);

    std::vector<double> latencies;
    double seconds = 0;
    long failures = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> perThread(static_cast<std::size_t>(clients));
        std::atomic<long> failed{ 0 };
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                for (int r = 0; r < perClient; ++r) {
                    auto sent = std::chrono::steady_clock::now();
                    test::HttpReply reply = test::Exchange(port, request);
                    auto done = std::chrono::steady_clock::now();
                    if (reply.status != 200)
                        ++failed;
                    perThread[static_cast<std::size_t>(c)].push_back(
                        std::chrono::duration<double, std::milli>(done - sent).count());
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const std::vector<double>& some : perThread)
            latencies.insert(latencies.end(), some.begin(), some.end());
        failures += failed.load();
    }
    std::sort(latencies.begin(), latencies.end());
    double p99 = latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    state.counters["requests_per_s"] = static_cast<double>(latencies.size()) / seconds;
    state.counters["p99_ms"] = p99;
    state.counters["failures"] = static_cast<double>(failures);
}

BENCHMARK(KeyedRequests)->Arg(1)->Arg(8)->Arg(32)->Arg(100)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
