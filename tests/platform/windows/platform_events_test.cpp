// The event queue: records posted from other threads, the quit message, draining.
#include "platform/windows/platform_events.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The queue is shared by the whole process, so each test opens it and leaves it empty and closed
// for the next one.
class EventQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Platform::OpenEventQueue()); }
    void TearDown() override
    {
        // The records point at locals of a test body that has already ended, so the loop only
        // compares the pointers with null and must not read through them.
        while (Platform::TakeQueuedRecord()) {
        }
        Platform::CloseEventQueue();
    }
};

} // namespace

TEST_F(EventQueue, RecordsPostedFromAnotherThreadArriveInOrderAndTheQuitEndsWithZero)
{
    int records[3] = { 1, 2, 3 };
    // Only the addresses are queued, so the array has to outlive both the posting thread and the
    // reading loop.
    std::thread poster([&records] {
        for (int& record : records)
            EXPECT_TRUE(Platform::PostRecord(&record));
        EXPECT_TRUE(Platform::PostQuit(0));
    });
    std::vector<int> received;
    for (;;) {
        Platform::Event event;
        // The reader may get here before the poster has run, so the call has to wait. It gives 1
        // for an event, 0 for the quit message and -1 when there is no open queue.
        int result = Platform::GetEvent(&event);
        ASSERT_GE(result, 0);
        if (result == 0)
            break;
        ASSERT_EQ(event.kind, Platform::EVENT_RECORD);
        received.push_back(*static_cast<int*>(event.record));
    }
    poster.join();
    EXPECT_EQ(received, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(EventQueue, PeekingLeavesTheEventQueued)
{
    EXPECT_FALSE(Platform::EventWaiting());
    int record = 7;
    ASSERT_TRUE(Platform::PostRecord(&record));
    EXPECT_TRUE(Platform::EventWaiting());
    EXPECT_TRUE(Platform::EventWaiting());
    // Waiting removes nothing either: the one record is still there for GetEvent.
    EXPECT_TRUE(Platform::WaitForEvent());
    Platform::Event event;
    ASSERT_EQ(Platform::GetEvent(&event), 1);
    EXPECT_EQ(event.record, &record);
    EXPECT_FALSE(Platform::EventWaiting());
}

TEST_F(EventQueue, TakeQueuedRecordHandsBackRecordsAndSkipsTheQuitMessage)
{
    int first = 1;
    int second = 2;
    ASSERT_TRUE(Platform::PostRecord(&first));
    ASSERT_TRUE(Platform::PostQuit(0));
    ASSERT_TRUE(Platform::PostRecord(&second));
    EXPECT_EQ(Platform::TakeQueuedRecord(), &first);
    EXPECT_EQ(Platform::TakeQueuedRecord(), &second);
    EXPECT_EQ(Platform::TakeQueuedRecord(), nullptr);
    // The quit message between the two records was consumed on the way to the second, so nothing
    // is left.
    EXPECT_FALSE(Platform::EventWaiting());
}

TEST(EventQueueClosed, PostingFailsAndTheRecordStaysWithTheCaller)
{
    int record = 1;
    EXPECT_FALSE(Platform::PostRecord(&record));
    EXPECT_FALSE(Platform::PostQuit(0));
    EXPECT_FALSE(Platform::EventWaiting());
    EXPECT_FALSE(Platform::WaitForEvent());
    Platform::Event event;
    // Without a queue the answer is -1 and not 0, so a loop can tell this from a normal quit.
    EXPECT_EQ(Platform::GetEvent(&event), -1);
}

TEST(EventQueueClosed, OpeningCountsSoTheQueueLivesUntilTheLastClose)
{
    ASSERT_TRUE(Platform::OpenEventQueue());
    ASSERT_TRUE(Platform::OpenEventQueue());
    // Two opens and one close leave a count of one, so posting still works.
    Platform::CloseEventQueue();
    int record = 1;
    EXPECT_TRUE(Platform::PostRecord(&record));
    Platform::CloseEventQueue();
    EXPECT_FALSE(Platform::PostRecord(&record));
    // A queue opened again starts empty.
    ASSERT_TRUE(Platform::OpenEventQueue());
    // The record posted before the last close was never taken; it must not turn up in the new
    // queue.
    EXPECT_EQ(Platform::TakeQueuedRecord(), nullptr);
    Platform::CloseEventQueue();
}
