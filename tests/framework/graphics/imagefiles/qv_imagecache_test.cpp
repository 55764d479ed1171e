// Tests for cached images: sharing one decoded copy per file and size limit, and letting go.
#include "framework/graphics/imagefiles/qv_imagecache.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/imagefiles/qv_cachedimage.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

// Loads fixture pictures through the image cache and checks that requests with the same path and
// size limit share one master, whose Users() counts the images holding it. An image lets go by
// Free, by a new allocation, by loading another file or by destruction, and the last one to let go
// removes the master from CountMasters(). The cache is global state, so the fixture deletes it
// around each test to keep those counts exact.
class ImageCache : public test::ImageFileTest {
protected:
    void SetUp() override
    {
        test::ImageFileTest::SetUp();
        // Masters left by earlier code in the same process would upset the absolute counts the
        // tests expect.
        DeleteImageCache();
        fPath = test::ImageFixture("rgba_plain.png");
    }
    void TearDown() override { DeleteImageCache(); }

    std::string fPath;
};

TEST_F(ImageCache, SharesOneCopyBetweenTwoRequestsForTheSameFile)
{
    QV_CachedImage first, second;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &first, 0));
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &second, 0));
    EXPECT_EQ(1, GetImageCache()->CountMasters());
    ASSERT_NE(nullptr, first.Master());
    EXPECT_EQ(first.Master(), second.Master());
    EXPECT_EQ(2, first.Master()->Users());
    QV_PixelBuffer a, b;
    first.GetPixelBuffer(a);
    second.GetPixelBuffer(b);
    // Equal addresses, not just equal contents, show that the second request made no copy of its
    // own.
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_STREQ(fPath.c_str(), second.Path().Buffer());
    EXPECT_EQ(test::DecodeWithLibpng(fPath), test::PictureOf(second));

    // Freeing one keeps the pixels; freeing the second deletes the master.
    first.Free();
    // A width of -1 is how an image without pixels answers.
    EXPECT_EQ(-1, first.Width());
    EXPECT_EQ(1, second.Master()->Users());
    EXPECT_EQ(test::DecodeWithLibpng(fPath), test::PictureOf(second));
    second.Free();
    EXPECT_EQ(0, GetImageCache()->CountMasters());
}

TEST_F(ImageCache, LeavesTheSharedPictureAloneWhenOneUserLoadsAnotherFileOfItsSize)
{
    QV_CachedImage first, second;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &first, 0));
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &second, 0));
    const test::Picture shared = test::PictureOf(second);
    // The other picture has the shared one's size on purpose: a load that reused a buffer because
    // it already fitted would write into the pixels that second still shows.
    const test::Picture other = test::VariedPicture(shared.width, shared.height);
    test::TempFolder folder;
    const std::string path = folder.Join("other.png");
    QV_BaseImage image;
    test::StorePicture(other, image);
    ASSERT_EQ(0, SaveImageFile(image, path.c_str(), PngFormatIndex, 0));

    // This load goes past the cache, so first must give up its share and end with no master.
    ASSERT_EQ(0, LoadImageFile(path.c_str(), first, 0, false));
    EXPECT_EQ(other, test::PictureOf(first));
    EXPECT_EQ(nullptr, first.Master());
    EXPECT_EQ(shared, test::PictureOf(second));
    EXPECT_EQ(1, second.Master()->Users());
}

TEST_F(ImageCache, KeepsAThumbnailApartFromTheFullSizePicture)
{
    QV_CachedImage thumbnail, full, secondFull;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &thumbnail, 4));
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &full, 0));
    // Limits of 0 and -1 both mean full size and must lead to the same master, so three requests
    // leave two masters: one 4 pixels wide and one 11 wide.
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &secondFull, -1));
    EXPECT_EQ(4, thumbnail.Width());
    EXPECT_EQ(11, full.Width());
    EXPECT_EQ(2, GetImageCache()->CountMasters());
    EXPECT_NE(thumbnail.Master(), full.Master());
    EXPECT_EQ(full.Master(), secondFull.Master());
}

TEST_F(ImageCache, ComparesPathsByteForByte)
{
    test::TempFolder folder;
    const std::string lower = folder.Join("pic.png");
    const std::string upper = folder.Join("PIC.png");
    // Both files hold the same bytes, so only the spelling of the path can separate the two
    // masters.
    test::WriteFile(lower, test::ReadFile(fPath));
    test::WriteFile(upper, test::ReadFile(fPath));
    QV_CachedImage a, b;
    ASSERT_EQ(0, GetImageCache()->LoadImage(lower.c_str(), &a, 0));
    ASSERT_EQ(0, GetImageCache()->LoadImage(upper.c_str(), &b, 0));
    EXPECT_NE(a.Master(), b.Master());
}

TEST_F(ImageCache, CachesNothingWhenTheFileDoesNotLoad)
{
    QV_CachedImage image;
    // The image starts with pixels so that the width of -1 below shows a failed load clearing the
    // old picture.
    ASSERT_EQ(0, image.Allocate(3, 3, 32));
    EXPECT_EQ(-6, GetImageCache()->LoadImage("/nonexistent/picture.png", &image, 0));
    EXPECT_EQ(-1, image.Width());
    EXPECT_EQ(0, GetImageCache()->CountMasters());
}

TEST_F(ImageCache, LetsGoOfTheShareOnAllocationAndDestruction)
{
    QV_CachedImage kept;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &kept, 0));
    {
        QV_CachedImage passing;
        ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &passing, 0));
        EXPECT_EQ(2, kept.Master()->Users());
    }
    // The destructor of passing ran at the end of its scope and took the count from 2 to 1.
    EXPECT_EQ(1, kept.Master()->Users());
    {
        // A new allocation, even of the same size, gets pixels of its own; another user keeps
        // the shared pixels alive meanwhile, so their address cannot simply come back.
        QV_CachedImage other;
        ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &other, 0));
        QV_PixelBuffer shared;
        kept.GetPixelBuffer(shared);
        // 11 by 9 at 32 bits is the size of the loaded picture, the case where keeping the old
        // buffer would be tempting.
        ASSERT_EQ(0, kept.Allocate(11, 9, 32));
        QV_PixelBuffer own;
        kept.GetPixelBuffer(own);
        EXPECT_NE(shared.pixels, own.pixels);
        EXPECT_EQ(nullptr, kept.Master());
        EXPECT_EQ(1, other.Master()->Users());
    }
    // The last user went with the scope above, and kept now owns pixels that the cache does not
    // count.
    EXPECT_EQ(0, GetImageCache()->CountMasters());
}

TEST_F(ImageCache, CountsUsersCorrectlyUnderConcurrentRequests)
{
    const int threads = 8, rounds = 20;
    std::vector<std::thread> workers;
    // Each worker writes only its own element, so the failure counts need no lock.
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                QV_CachedImage image;
                // Even rounds ask for a limit of 5 and odd ones for full size, so two masters are
                // created and dropped repeatedly while the threads compete.
                if (GetImageCache()->LoadImage(fPath.c_str(), &image, round % 2 ? 0 : 5) != 0)
                    failures[t]++;
            }
        });
    }
    // This image joins while the workers may still be running and keeps the full-size master
    // alive. Once they are joined it is the only user, and the master for limit 5 is gone.
    QV_CachedImage held;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), &held, 0));
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(std::vector<int>(threads, 0), failures);
    EXPECT_EQ(1, held.Master()->Users());
    EXPECT_EQ(1, GetImageCache()->CountMasters());
}

TEST_F(ImageCache, ShutDownDeletesTheMastersStillListed)
{
    // Held by pointer so that it can be deleted after the cache, the reverse of the usual order.
    QV_CachedImage* image = new QV_CachedImage;
    ASSERT_EQ(0, GetImageCache()->LoadImage(fPath.c_str(), image, 0));
    DeleteImageCache();
    // The user outlives the cache; letting go afterwards touches nothing that is gone.
    delete image;
    EXPECT_EQ(0, GetImageCache()->CountMasters());
}

}  // namespace
