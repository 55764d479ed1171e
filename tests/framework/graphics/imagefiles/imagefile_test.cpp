// Tests for the image file entry points: type dispatch, layer names, size limits, alpha bleeding.
#include "framework/graphics/imagefiles/imagefile.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

using test::Bgra;
using test::Picture;

// Exercises loading and saving through the general entry points instead of one format's reader or
// writer. The tests copy fixtures under chosen names, because the name selects the reader and, for
// Photoshop files, the layer. Others check the size limit, the spreading of colour into
// transparent pixels, and what a failed save leaves in the folder. Pictures pass through fImage,
// the image shared by the fixture's load helpers.
class ImageFile : public test::ImageFileTest {
protected:
    // A copy of a fixture under another name in the test's folder.
    std::string CopyAs(const std::string& fixture, const std::string& name)
    {
        const std::string path = fFolder.Join(name);
        test::WriteFile(path, test::ReadFile(test::ImageFixture(fixture)));
        return path;
    }

    test::TempFolder fFolder;
};

TEST_F(ImageFile, AnswersEachKindOfFailureWithItsCode)
{
    struct Case {
        std::string path;
        int result;
    };
    // The order matters: the second entry creates a.psd, which the third then opens to ask for a
    // layer it lacks. -8 comes from the name alone, as with PNG data called .tif or a Photoshop
    // name without a layer number, while -6 covers a missing file and a layer asked of a PNG.
    const Case cases[] = {
        { CopyAs("rgba_plain.png", "picture.tif"), -8 },
        { CopyAs("layers.psd", "a.psd"), -8 },
        { fFolder.Join("a.psd*9*"), -5 },
        { fFolder.Join("missing.png"), -6 },
        { CopyAs("rgba_plain.png", "a.png") + "*1*", -6 },
        { fFolder.Join("noextension"), -8 },
        { fFolder.Join("a.psd*x*"), -8 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, Load(c.path)) << c.path;
}

TEST_F(ImageFile, ReadsALayerOfAPhotoshopFileByTheStarSyntax)
{
    const std::string path = CopyAs("layers.psd", "a.psd");
    ASSERT_EQ(0, Load(path + "*2*"));
    EXPECT_EQ(2, fImage.Width());
    EXPECT_EQ(Bgra(0, 8, 4, 255), test::PictureOf(fImage).At(1, 1));
    ASSERT_EQ(0, Load(path + "*0*", 2));
    EXPECT_EQ(2, fImage.Width());
    EXPECT_EQ(2, fImage.Height());  // 4 x 3 limited to 2: 3 / 4 * 2 = 1.5 rounds to 2
}

TEST_F(ImageFile, LimitsTheLongerSideAndKeepsTheProportion)
{
    struct Case {
        int32_t width, height, maxSize, newWidth, newHeight;
    };
    // The shorter side is rounded but never falls below 1: 3 x 1000 gives 3 * 100 / 1000 = 0.3,
    // kept at 1, and 199 x 100 gives 50.25, which becomes 50. A limit of 0 means no limit.
    const Case cases[] = {
        { 400, 100, 100, 100, 25 }, { 100, 400, 100, 25, 100 }, { 3, 1000, 100, 1, 100 },
        { 100, 100, 100, 100, 100 }, { 1000, 300, 100, 100, 30 }, { 200, 200, 100, 100, 100 },
        { 300, 2, 100, 100, 1 },     { 50, 40, 0, 50, 40 },       { 199, 100, 100, 100, 50 },
    };
    for (const Case& c : cases) {
        // Starting from 0 shows that the results are written even when the size does not change.
        int32_t width = 0, height = 0;
        LimitImageSize(c.width, c.height, c.maxSize, &width, &height);
        EXPECT_EQ(c.newWidth, width) << c.width << " x " << c.height;
        EXPECT_EQ(c.newHeight, height) << c.width << " x " << c.height;
    }
}

TEST_F(ImageFile, ScalesALoadedPictureDownToTheLimit)
{
    // 11 x 9 under a limit of 5: 5 x 4 (9 / 11 * 5 = 4.09).
    ASSERT_EQ(0, Load(test::ImageFixture("rgba_plain.png"), 5));
    EXPECT_EQ(5, fImage.Width());
    EXPECT_EQ(4, fImage.Height());
    // A limit equal to the longer side must not resample, so the pixels match libpng's exactly.
    ASSERT_EQ(0, Load(test::ImageFixture("rgba_plain.png"), 11));
    EXPECT_EQ(test::DecodeWithLibpng(test::ImageFixture("rgba_plain.png")), test::PictureOf(fImage));
}

TEST_F(ImageFile, BleedsSolidColoursIntoTransparentNeighbours)
{
    // Solid red at (1, 0), solid blue at (3, 0) and an almost transparent (alpha 1) pixel at
    // (4, 1); everything else is transparent.
    Picture picture;
    picture.width = 5;
    picture.height = 2;
    picture.pixels = { Bgra(9, 9, 9, 0), Bgra(0, 0, 255, 255), Bgra(1, 2, 3, 0), Bgra(255, 0, 0, 255),
                       Bgra(4, 5, 6, 0), Bgra(0, 0, 0, 0),     Bgra(0, 0, 0, 0), Bgra(0, 0, 0, 0),
                       Bgra(0, 0, 0, 0), Bgra(100, 50, 0, 1) };
    test::StorePicture(picture, fImage);
    QV_PixelBuffer buffer;
    fImage.GetPixelBuffer(buffer);
    // Works in place: the buffer refers to the image's own pixels, so the result is read back from
    // fImage.
    AlphaBleed(buffer);
    const Picture bled = test::PictureOf(fImage);
    // A transparent pixel takes the plain average of its non-transparent neighbours, diagonals
    // included, and keeps alpha 0. At (4, 0) these are (255, 0, 0) and (100, 50, 0), so blue is
    // 177.5, rounded to 178, and green 25; alpha 1 counts as much as 255. Filled pixels do not
    // spread further: (1, 1) stays pure red although (2, 0) beside it became purple.
    const Picture expected{ 5, 2,
                            { Bgra(0, 0, 255, 0), Bgra(0, 0, 255, 255), Bgra(128, 0, 128, 0), Bgra(255, 0, 0, 255),
                              Bgra(178, 25, 0, 0), Bgra(0, 0, 255, 0), Bgra(0, 0, 255, 0), Bgra(128, 0, 128, 0),
                              Bgra(178, 25, 0, 0), Bgra(100, 50, 0, 1) } };
    EXPECT_EQ(expected, bled);

    // A transparent pixel with no solid neighbour keeps its colour.
    Picture lonely;
    lonely.width = 1;
    lonely.height = 1;
    lonely.pixels = { Bgra(9, 8, 7, 0) };
    test::StorePicture(lonely, fImage);
    fImage.GetPixelBuffer(buffer);
    AlphaBleed(buffer);
    EXPECT_EQ(lonely, test::PictureOf(fImage));
}

TEST_F(ImageFile, BleedsWhileLoadingWhenAsked)
{
    const Picture plain = LoadFixture("palette_trns.png");
    // 0 sets no size limit and true asks for bleeding. For the values below, blue is (0 + 255 +
    // 30) / 3 = 95, green (255 + 0 + 20) / 3 = 91.7, rounded to 92, and red 10 / 3, rounded to 3.
    ASSERT_EQ(0, Load(test::ImageFixture("palette_trns.png"), 0, true));
    const Picture bled = test::PictureOf(fImage);
    // The two transparent pixels each touch green (alpha 128), blue and (10, 20, 30).
    EXPECT_EQ(Bgra(95, 92, 3, 0), bled.At(0, 0));
    EXPECT_EQ(Bgra(95, 92, 3, 0), bled.At(3, 1));
    EXPECT_EQ(plain.At(2, 0), bled.At(2, 0));
    EXPECT_EQ(plain.At(1, 0), bled.At(1, 0));
}

TEST_F(ImageFile, SavesOnlyToKnownFormatsAndOnly32BitImages)
{
    test::StorePicture(test::VariedPicture(2, 2), fImage);
    // 4 is the first number past the four write formats.
    EXPECT_EQ(-8, SaveImageFile(fImage, fFolder.Join("a.psd").c_str(), 4, 90));
    EXPECT_EQ(-8, SaveImageFile(fImage, fFolder.Join("a.psd").c_str(), PsdFormatIndex, 90));
    EXPECT_EQ(-8, SaveImageFile(fImage, fFolder.Join("a.x").c_str(), -1, 90));
    QV_BaseImage grey;
    ASSERT_EQ(0, grey.Allocate(2, 2, 8));
    // The depth is checked for each format in turn, and the empty folder below shows that none of
    // them left a file behind.
    for (int format = 0; format < 4; ++format)
        EXPECT_EQ(-7, SaveImageFile(grey, fFolder.Join("g").c_str(), format, 90)) << format;
    EXPECT_TRUE(fFolder.Entries().empty());
    EXPECT_EQ(-7, SaveImageFile(fImage, fFolder.Join("missing/a.png").c_str(), PngFormatIndex, 0));
}

TEST_F(ImageFile, KeepsTheOldFileWhenAWriteFails)
{
    // A folder in the file's place cannot be replaced by the finished file.
    const std::string path = fFolder.Join("taken.png");
    test::TempFolder inner;
    // The second temporary folder is moved to the target path, so a folder stands where the file
    // should go.
    ASSERT_EQ(0, std::rename(inner.Path().c_str(), path.c_str()));
    test::StorePicture(test::VariedPicture(2, 2), fImage);
    for (int format = 0; format < 4; ++format)
        EXPECT_EQ(-7, SaveImageFile(fImage, path.c_str(), format, 90)) << format;
    // The one entry is that folder, so no unfinished file stays beside it.
    EXPECT_EQ(1u, fFolder.Entries().size());
    // Moved back so that inner's path names a folder again when inner goes out of scope.
    std::rename(path.c_str(), inner.Path().c_str());
}

}  // namespace
