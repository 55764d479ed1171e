#include "tests/library/recording_service.h"

#include "framework/core/application/alert.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// A listening socket on 127.0.0.1 that holds its port for the test's length.
class HeldPort {
public:
    explicit HeldPort(uint16_t port)
    {
        fSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // As the service's own test does: a port whose last connection lingers in TIME_WAIT
        // counts as free, and is held here too.
        const int reuse = 1;
        setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fHeld = bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fSocket, 4) == 0;
    }
    // Tries again while another test's server holds the port for a moment, up to 10 s.
    static std::unique_ptr<HeldPort> Wait(uint16_t port)
    {
        std::unique_ptr<HeldPort> held(new HeldPort(port));
        for (int attempt = 0; attempt < 200 && !held->Held(); ++attempt) {
            held.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            held.reset(new HeldPort(port));
        }
        return held;
    }
    ~HeldPort() { close(fSocket); }
    bool Held() const { return fHeld; }

private:
    int fSocket;
    bool fHeld;
};

class PortChoice : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedAlerts(); }
    void TearDown() override { ClearRecordedAlerts(); }

    // Every port is free but the taken ones; the ports asked are noted.
    void Take(std::set<uint16_t> taken)
    {
        fService.SetPortTest([this, taken](uint16_t port) {
            fAsked.push_back(port);
            return taken.count(port) == 0;
        });
    }

    test::LaterOpsRecorder fService;
    std::vector<uint16_t> fAsked;
};

TEST_F(PortChoice, KeepsTheFixedPortsWhenTheyAreFree)
{
    Take({});
    fService.ChoosePorts();
    EXPECT_EQ(fService.GetPort(), 11730);
    EXPECT_EQ(fService.GetAsyncPort(), 11830);
    EXPECT_EQ(fAsked, (std::vector<uint16_t>{ 11730, 11830 }));
}

TEST_F(PortChoice, SearchesTheApiPortFrom49152AndTheSecondPortFromTheApiPortOn)
{
    struct Case {
        std::set<uint16_t> taken;
        uint16_t api;
        uint16_t async;
    };
    const Case cases[] = {
        { { 11730 }, 49152, 11830 },
        { { 11730, 11830 }, 49152, 49153 },
        { { 11730, 11830, 49152, 49153, 49155 }, 49154, 49156 },
        { { 11830 }, 11730, 49152 },
    };
    for (const Case& c : cases) {
        Take(c.taken);
        fService.ChoosePorts();
        EXPECT_EQ(fService.GetPort(), c.api);
        EXPECT_EQ(fService.GetAsyncPort(), c.async);
    }
    EXPECT_EQ(RecordedAlertCount(), 0);
}

TEST_F(PortChoice, FindsFreePortsRisingAndWrappingFrom65535To49152)
{
    std::set<uint16_t> taken;
    for (uint32_t port = 49153; port <= 65535; ++port)
        taken.insert(static_cast<uint16_t>(port));
    Take(taken);
    EXPECT_EQ(fService.FindFreePort(65000), 49152);
    ASSERT_EQ(fAsked.size(), 537u);
    EXPECT_EQ(fAsked.front(), 65000);
    EXPECT_EQ(fAsked[535], 65535);
    EXPECT_EQ(fAsked.back(), 49152);

    fAsked.clear();
    Take({});
    EXPECT_EQ(fService.FindFreePort(80), 49152); // below the dynamic range: from its start
    EXPECT_EQ(fService.FindFreePort(0), 49152);
    EXPECT_EQ(fService.FindFreePort(60000), 60000);
}

TEST_F(PortChoice, GivesUpAfter16383PortsWithOneWarningAndNoServer)
{
    fService.SetPortTest([this](uint16_t port) {
        fAsked.push_back(port);
        return false;
    });
    EXPECT_EQ(fService.FindFreePort(49152), 0);
    EXPECT_EQ(fAsked.size(), 16383u);
    EXPECT_EQ(std::set<uint16_t>(fAsked.begin(), fAsked.end()).size(), 16383u);
    EXPECT_EQ(RecordedAlertCount(), 0);

    fService.Start();
    EXPECT_EQ(fService.GetPort(), 0);
    EXPECT_FALSE(fService.IsRunning()); // not started on port 0, where the page gets no answer
    EXPECT_TRUE(fService.GetToken().IsEmpty());
    ASSERT_EQ(RecordedAlertCount(), 1);
    AlertRecord alert = RecordedAlert(0);
    EXPECT_EQ(alert.kind, ALERT_EXCLAMATION);
    EXPECT_EQ(alert.message, "Warning: Cannot find an open port for library communication.");
    EXPECT_EQ(alert.detail, "Please make sure you have no firewall or anti-virus software preventing communication.");
    EXPECT_FALSE(alert.Given(2));
    EXPECT_EQ(alert.button1, "OK");
    EXPECT_FALSE(alert.Given(4));
    EXPECT_FALSE(alert.Given(5));
}

TEST_F(PortChoice, TestsPortsWithARealListeningSocket)
{
    // Other test programs start services on this port for a moment, and one of them may let
    // it go halfway through: the test waits until it holds the port itself (or whoever holds
    // it keeps it longer than the wait).
    std::unique_ptr<HeldPort> held = HeldPort::Wait(11730);
    EXPECT_FALSE(VelmoContentLibraryCommands::IsLocalPortFree(11730));
    fService.ChoosePorts();
    EXPECT_GE(fService.GetPort(), 49152);
    EXPECT_TRUE(VelmoContentLibraryCommands::IsLocalPortFree(fService.GetPort()));
}

TEST_F(PortChoice, APortTakenBetweenItsTestAndTheStartGivesTheWarningAndNoServer)
{
    uint16_t port = 0;
    std::unique_ptr<HeldPort> held;
    for (uint32_t candidate = 50000; candidate < 65000 && !held; candidate += 97) {
        held.reset(new HeldPort(static_cast<uint16_t>(candidate)));
        if (held->Held())
            port = static_cast<uint16_t>(candidate);
        else
            held.reset();
    }
    ASSERT_NE(port, 0);
    // The test answers "free" for the held port, as it would have an instant before.
    fService.SetPortTest([port](uint16_t asked) { return asked == port; });
    fService.Start();
    EXPECT_FALSE(fService.IsRunning());
    EXPECT_EQ(fService.GetPort(), 0);
    EXPECT_TRUE(fService.GetToken().IsEmpty());
    ASSERT_EQ(RecordedAlertCount(), 1);
    EXPECT_EQ(RecordedAlert(0).message, "Warning: Cannot find an open port for library communication.");
}

} // namespace
