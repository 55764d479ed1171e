// Tests for image files written beside their target and put in place only when whole.
#include "framework/graphics/imagefiles/imagefileoutput.h"

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"
#include "tests/support/file_size_limit.h"

namespace {

// Checks that bytes written through an ImageFileOutput reach the target name only at Commit, and
// that a save which fails leaves the earlier file as it was. One test drives the class directly,
// with and without Commit; the other goes through SaveImageFile for write formats 0 to 3 while a
// file size limit is in force. Counting the folder's entries afterwards shows that no helper file
// stays behind.
class ImageFileOutputTest : public test::ImageFileTest {
protected:
    test::TempFolder fFolder;
};

using test::FileSizeLimit;

TEST_F(ImageFileOutputTest, PutsTheFileInPlaceOnlyWhenCommitted)
{
    const std::string path = fFolder.Join("picture.bin");
    test::WriteFile(path, "old");
    {
        // Leaves its scope without Commit, so the old content must survive and the folder must
        // again hold one entry.
        ImageFileOutput out;
        ASSERT_TRUE(out.Open(path.c_str()));
        EXPECT_TRUE(out.WriteUint32BE(0x01020304));
        EXPECT_EQ("old", test::ReadFile(path));
    }
    EXPECT_EQ("old", test::ReadFile(path));
    EXPECT_EQ(1u, fFolder.Entries().size());

    ImageFileOutput out;
    ASSERT_TRUE(out.Open(path.c_str()));
    out.WriteUint16LE(0x0102);
    out.WriteUint32LE(0x03040506);
    out.WriteUint16BE(0x0708);
    const int64_t patch = out.Tell();
    out.WriteByte(0);
    // Tell gave 8 after 2 + 4 + 2 bytes, so the 9 replaces the 0 at offset 8 and the file ends at
    // nine bytes, not ten.
    out.Seek(patch);
    out.WriteByte(9);
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(std::string("\x02\x01\x06\x05\x04\x03\x07\x08\x09", 9), test::ReadFile(path));
    EXPECT_EQ(1u, fFolder.Entries().size());
}

TEST_F(ImageFileOutputTest, EveryWriterKeepsTheOldFileWhenTheDiskFills)
{
    test::StorePicture(test::VariedPicture(64, 64), fImage);
    for (int format = 0; format < 4; ++format) {
        const std::string path = fFolder.Join("full" + std::to_string(format));
        test::WriteFile(path, "old");
        {
            FileSizeLimit limit(100);
            EXPECT_EQ(-7, SaveImageFile(fImage, path.c_str(), format, 90)) << format;
        }
        EXPECT_EQ("old", test::ReadFile(path)) << format;
    }
    EXPECT_EQ(4u, fFolder.Entries().size());
}

}  // namespace
