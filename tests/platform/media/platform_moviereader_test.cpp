#include "platform/media/platform_moviereader.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

// Decoding written movies frame by frame is shown with the writer's round trips.

TEST(PlatformMovieReaderTest, FilesThatAreNoMoviesDoNotOpen)
{
    test::TempFolder folder;
    std::string text = folder.Join("notes.avi");
    test::WriteFile(text, "RIFF....AVI LIST not really a movie");
    Platform::MovieReader reader;
    for (const std::string& path : { text, folder.Join("missing.mov"), std::string() }) {
        EXPECT_FALSE(reader.Open(path.c_str())) << path;
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_FALSE(reader.ReadFrame(0));
        EXPECT_EQ(reader.FramePixels(), nullptr);
    }
}
