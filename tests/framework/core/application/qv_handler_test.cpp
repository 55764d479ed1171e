// Handlers' serials and the receiver a posted record names, when a new handler takes the
// address of a deleted one.
#include "framework/core/application/qv_handler.h"

#include "framework/core/application/liveobjects.h"
#include "framework/core/records/qv_message.h"
#include "tests/support/address_reuse.h"

#include <memory>

#include <gtest/gtest.h>

TEST(LiveObjects, AnAddressListedAgainGetsANewSerialAndTheOldOneNoLongerMatches)
{
    LiveObjects list;
    int object = 0;
    const uint64_t first = list.Add(&object);
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(list.Contains(&object, first));
    list.Remove(&object);
    EXPECT_FALSE(list.Contains(&object));
    EXPECT_FALSE(list.Contains(&object, first));

    const uint64_t second = list.Add(&object);
    EXPECT_GT(second, first);
    EXPECT_TRUE(list.Contains(&object));
    EXPECT_TRUE(list.Contains(&object, second));
    EXPECT_FALSE(list.Contains(&object, first));
    EXPECT_EQ(list.SerialOf(&object), second);
    EXPECT_EQ(list.SerialOf(nullptr), 0u);
    EXPECT_FALSE(list.Contains(&object, 0));
}

TEST(QV_Handler, ANewHandlerAtADeletedOnesAddressHasANewSerial)
{
    QV_Handler* handler = new QV_Handler;
    QV_Handler other;
    const uint64_t serial = handler->Serial();
    EXPECT_NE(serial, 0u);
    EXPECT_NE(other.Serial(), serial);

    QV_Handler* successor = test::ReplaceInPlace(handler);
    ASSERT_EQ(successor, handler);
    EXPECT_NE(successor->Serial(), serial);
    EXPECT_TRUE(QV_Handler::IsLive(successor));
    EXPECT_TRUE(QV_Handler::IsLive(successor, successor->Serial()));
    EXPECT_FALSE(QV_Handler::IsLive(successor, serial));
    delete successor;
}

TEST(QV_Handler, APostedRecordFindsItsReceiverOnlyWhileThatVeryHandlerLives)
{
    QV_Handler* handler = new QV_Handler;

    QV_Message addressed;
    QV_Handler::AddressRecord(&addressed, handler);
    EXPECT_EQ(addressed.CountNames(), 1) << "the serial is no value of its own";
    std::unique_ptr<QV_Message> duplicate(addressed.Duplicate());
    QV_Message addressOnly;
    addressOnly.SetPtr("handler", handler);
    QV_Message toNobody;
    QV_Handler::AddressRecord(&toNobody, nullptr);

    EXPECT_EQ(QV_Handler::Receiver(QV_Message(3)), nullptr);
    EXPECT_EQ(QV_Handler::Receiver(addressed), handler);
    EXPECT_EQ(QV_Handler::Receiver(*duplicate), handler);
    EXPECT_EQ(QV_Handler::Receiver(addressOnly), handler) << "without a serial the address is all there is";
    EXPECT_EQ(QV_Handler::Receiver(toNobody), nullptr);

    QV_Handler* stranger = test::ReplaceInPlace(handler);
    EXPECT_EQ(QV_Handler::Receiver(addressed), nullptr) << "a new handler at the address is not the receiver";
    EXPECT_EQ(QV_Handler::Receiver(*duplicate), nullptr);
    QV_Message toGone;
    QV_Handler::AddressRecord(&toGone, reinterpret_cast<QV_Handler*>(&addressOnly));
    EXPECT_EQ(QV_Handler::Receiver(toGone), nullptr) << "addressed to no live handler";
    QV_Message readdressed;
    QV_Handler::AddressRecord(&readdressed, stranger);
    EXPECT_EQ(QV_Handler::Receiver(readdressed), stranger);
    delete stranger;
    EXPECT_EQ(QV_Handler::Receiver(readdressed), nullptr);
}
