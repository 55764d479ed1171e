// The running server under many clients, under clients that never finish their requests, and
// stopped while connections are open.
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"
#include "tests/support/worker_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the count from Linux's /proc. The label "Threads:" is 8 characters long, and stoi skips
// the blanks that follow it. The result is -1 if there is no such line.
int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 8, "Threads:") == 0)
            return std::stoi(line.substr(8));
    return -1;
}

std::string KeyedPoll(uint16_t port, const std::string& token)
{
    return test::MakeRequest("GET", "/apps/hvl/api.py?op=poll&a=1&token=" + token, { test::HostHeader(port) });
}

// Connections that send the start of a request and then nothing more.
std::vector<int> OpenHalfSentRequests(uint16_t port, int count)
{
    // Stops at the first failed connection, so the list may be shorter than count. The caller has
    // to close the sockets.
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        int fd = test::ConnectLocal(port, 20000);
        if (fd < 0)
            break;
        // The blank line that ends the headers is never sent, so the server has to go on waiting
        // for the rest.
        test::SendAll(fd, "GET /apps/hvl/api.py?op=poll HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
        sockets.push_back(fd);
    }
    return sockets;
}

TEST(LibraryServerLoad, AnswersManyClientsAtOnceCompletelyAndAlike)
{
    test::AllOpsRecorder service;
    ASSERT_TRUE(test::StartOnFreePort(service));
    const uint16_t port = service.GetPort();
    const std::string request = KeyedPoll(port, service.GetToken().c_str());
    // One reply fetched in peace serves as the model. The raw text is compared, headers included,
    // so a reply that is cut short or mixed with another counts as different.
    const std::string expected = test::Exchange(port, request).raw;
    ASSERT_NE(expected.find("</OK>\n"), std::string::npos) << expected;
    EXPECT_GT(expected.size(), 2000u);

    const int kClients = 32, kRequests = 50;
    std::atomic<int> alike{ 0 };
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            for (int r = 0; r < kRequests; ++r)
                if (test::Exchange(port, request).raw == expected)
                    ++alike;
        });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(alike.load(), kClients * kRequests);
    // 32 clients with 50 requests each make 1600 calls, and the model request adds one.
    EXPECT_EQ(service.Calls().size(), static_cast<std::size_t>(kClients * kRequests + 1));
    service.Stop();
}

TEST(LibraryServerLoad, KeepsAnsweringWhileSlowClientsHoldRequestsAndDropsThemInTime)
{
    test::AllOpsRecorder service;
    service.SetRequestTimeoutMs(1500);
    ASSERT_TRUE(test::StartOnFreePort(service));
    const uint16_t port = service.GetPort();
    const std::string request = KeyedPoll(port, service.GetToken().c_str());

    auto opened = std::chrono::steady_clock::now();
    std::vector<int> slow = OpenHalfSentRequests(port, 20);
    ASSERT_EQ(slow.size(), 20u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(test::Exchange(port, request).status, 200);
    // Below the time limit of 1500 ms none of the slow requests can have been dropped yet, so the
    // ten answers came while all twenty were still held.
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(1500));

    // Reading ends only when the server closes the connection, so this loop waits for the time
    // limit to take effect.
    for (int fd : slow) {
        test::HttpReply reply = test::ParseReply(test::ReadAll(fd)); // to the close
        EXPECT_EQ(reply.status, 400) << reply.raw;
        close(fd);
    }
    auto waited = std::chrono::steady_clock::now() - opened;
    // The lower bound allows 100 ms of slack. The upper one shows that the limits run side by
    // side: twenty waits of 1.5 seconds in a row would take 30 seconds.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::seconds(10));
    // Only the ten complete requests reached the service.
    EXPECT_EQ(service.Calls().size(), 10u);
    service.Stop();
}

TEST(LibraryServerLoad, StopsWithConnectionsOpenAndLeavesNoThreadBehind)
{
    test::AllOpsRecorder service;
    int before = ThreadCount();
    ASSERT_TRUE(test::StartOnFreePort(service));
    EXPECT_GE(ThreadCount(), before + 100); // the listener and the workers
    std::vector<int> open = OpenHalfSentRequests(service.GetPort(), 5);
    // A connection that never sends a byte, beside the five that stop in the middle of a request.
    int idle = test::ConnectLocal(service.GetPort());
    // Gives the server time to take up the connections before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Stopping runs on a thread of its own, so a stop that hangs fails the check after 20 seconds
    // instead of blocking the test.
    test::WorkerCall stop([&] {
        service.Stop();
        return 0;
    });
    ASSERT_TRUE(stop.Returned(std::chrono::seconds(20)));
    EXPECT_FALSE(service.IsRunning());
    for (int fd : open)
        close(fd);
    close(idle);
    // The stopping thread itself ends as the call object goes.
    EXPECT_LE(ThreadCount(), before + 1);
}

TEST(LibraryServerLoad, DeletingARunningServiceStopsItsServerFirst)
{
    int before = ThreadCount();
    std::unique_ptr<test::AllOpsRecorder> service(new test::AllOpsRecorder);
    ASSERT_TRUE(test::StartOnFreePort(*service));
    const uint16_t port = service->GetPort();
    EXPECT_EQ(test::Exchange(port, KeyedPoll(port, service->GetToken().c_str())).status, 200);
    service.reset(); // without Stop
    // No extra thread is allowed for here, because the service is destroyed on the test's own
    // thread.
    EXPECT_LE(ThreadCount(), before);
    EXPECT_LT(test::ConnectLocal(port), 0);
}

} // namespace
