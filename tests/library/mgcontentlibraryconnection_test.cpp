/*
 * Checks the bytes that MgContentLibraryConnection writes for headers, text and binary data, how
 * it splits them into writes, and the counts it returns. A subclass replaces the two sending
 * methods and the validity check, so the class's own header and splitting code runs without a
 * server and each write lands in a list. The tests compare that list piece by piece with the
 * expected one. The last test uses the class itself, built on null pointers, where nothing is
 * sent.
 */
#include "library/mgcontentlibraryconnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes every write the connection makes instead of sending it.
class RecordingConnection : public MgContentLibraryConnection {
public:
    RecordingConnection() : MgContentLibraryConnection(nullptr, nullptr) {}
    // Built on two null pointers, the base class answers false, as the last test shows. Answering
    // true here presents the connection as usable.
    bool IsValid() override { return true; }

    std::vector<std::string> fWrites;

protected:
    // The returned size stands for the bytes sent; the totals expected from the header writers are
    // sums of these.
    int SendFormatted(const char* text) override
    {
        fWrites.push_back(text);
        return static_cast<int>(fWrites.back().size());
    }
    // The string is built with the count, so zero bytes inside the data are kept.
    int SendRaw(const void* bytes, std::size_t count) override
    {
        fWrites.push_back(std::string(static_cast<const char*>(bytes), count));
        return static_cast<int>(count);
    }
};

TEST(MgContentLibraryConnection, WritesTheXmlHeaderAsSevenPiecesAndCountsTheirBytes)
{
    RecordingConnection connection;
    int written = connection.WriteXmlHeader();
    std::vector<std::string> expected = {
        "HTTP/1.1 200 OK\r\n",
        "Content-type: text/xml\r\n",
        "Expires: -1: \r\n",
        "Cache-Control: no-store,no-cache,must-revalidate\r\n",
        "Cache-Control: post-check=o,pre-check=o\r\n",
        "Pragma: no-cache\r\n",
        "\r\n",
    };
    EXPECT_EQ(connection.fWrites, expected);
    std::size_t bytes = 0;
    for (const std::string& piece : expected)
        bytes += piece.size();
    EXPECT_EQ(written, static_cast<int>(bytes));
}

TEST(MgContentLibraryConnection, WritesThePngHeaderWithTheLength)
{
    RecordingConnection connection;
    int written = connection.WritePngHeader(1234);
    std::vector<std::string> expected = {
        "HTTP/1.1 200 OK\r\n",
        "Content-Type: image/png\r\n",
        "Content-Length: 1234\r\n",
        "Connection: keep-alive\r\n",
        "Accept-Ranges: bytes\r\n",
        "\r\n",
    };
    EXPECT_EQ(connection.fWrites, expected);
    // One term for each piece in the order above, line ends included: 112 bytes in all.
    EXPECT_EQ(written, 17 + 25 + 22 + 24 + 22 + 2);
}

TEST(MgContentLibraryConnection, WritesTextInPiecesOfTenThousandBytes)
{
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    // An exact multiple of 10000 must not end in an empty extra write, and an empty text makes no
    // write at all.
    const Case cases[] = {
        { 25000, { 10000, 10000, 5000 } },
        { 10000, { 10000 } },
        { 20000, { 10000, 10000 } },
        { 9999, { 9999 } },
        { 1, { 1 } },
        { 0, {} },
    };
    for (const Case& c : cases) {
        std::string text;
        // 10000 is not a multiple of 26, so the second piece starts with 'q' and not 'a'. A piece
        // repeated or out of order would change the joined text.
        for (std::size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        RecordingConnection connection;
        EXPECT_EQ(connection.WriteText(text.c_str()), static_cast<int>(c.length));
        // Must hold before the loop indexes fWrites by the expected pieces.
        ASSERT_EQ(connection.fWrites.size(), c.pieces.size()) << c.length;
        std::string joined;
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            EXPECT_EQ(connection.fWrites[k].size(), c.pieces[k]) << c.length;
            joined += connection.fWrites[k];
        }
        EXPECT_EQ(joined, text);
    }
    RecordingConnection absent;
    EXPECT_EQ(absent.WriteText(nullptr), 0);
    EXPECT_TRUE(absent.fWrites.empty());
}

TEST(MgContentLibraryConnection, WritesBytesOnceAndNothingWithoutBytes)
{
    RecordingConnection connection;
    // The zero byte in the middle counts like any other, so the length comes from the argument and
    // not from the end of a string.
    EXPECT_EQ(connection.WriteBytes("ab\0cd", 5), 5);
    EXPECT_EQ(connection.WriteBytes(nullptr, 5), 0);
    EXPECT_EQ(connection.WriteBytes("x", 0), 0);
    ASSERT_EQ(connection.fWrites.size(), 1u);
    EXPECT_EQ(connection.fWrites[0], std::string("ab\0cd", 5));
}

TEST(MgContentLibraryConnection, WithoutAServerConnectionWritesAndReadsNothing)
{
    MgContentLibraryConnection connection(nullptr, nullptr);
    EXPECT_FALSE(connection.IsValid());
    EXPECT_EQ(connection.WriteXmlHeader(), 0);
    EXPECT_EQ(connection.WritePngHeader(5), 0);
    EXPECT_EQ(connection.WriteText("text"), 0);
    EXPECT_EQ(connection.WriteBytes("x", 1), 0);
    EXPECT_TRUE(connection.GetVar("op").IsEmpty());
}

} // namespace
