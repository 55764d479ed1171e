// The shared pieces of the record readers: how a count of records is taken.
#include "lib_kavo/kavorecordio.h"

#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(KavoRecordIO, ACountIsTakenOnlyWhenTheRestOfTheTextCanHoldItsRecords)
{
    struct Case {
        std::string text;
        bool taken;
        int32_t count;
    };
    const std::string records(4000, ' ');
    const std::vector<Case> cases = {
        {"0", true, 0},
        {"12 a b", true, 12},
        // Small counts are taken as they come; the records' own reads find the end.
        {"1024", true, 1024},
        {"1025", false, 0},
        {"1500" + records, true, 1500},
        {"2001" + records, false, 0},
        {"-1 a", false, 0},
        {"2147483647" + records, false, 0},
        {"2147483648" + records, false, 0},
        {"99999999999999999999" + records, false, 0},
        {"x", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        QV_MemStream stream;
        test::FillStream(stream, c.text);
        int32_t count = 0;
        EXPECT_EQ(KavoRecordIO::ReadCount(stream, count), c.taken) << c.text.substr(0, 24);
        EXPECT_EQ(count, c.count) << c.text.substr(0, 24);
    }

    // Records of more bytes each fit fewer times into the same rest.
    QV_MemStream stream;
    test::FillStream(stream, "1500" + records);
    int32_t count = 0;
    EXPECT_FALSE(KavoRecordIO::ReadCount(stream, count, 3));
}

} // namespace
