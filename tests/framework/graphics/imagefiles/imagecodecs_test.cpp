// Tests for the codec table: registration, write format numbers and the file filter.
#include "framework/graphics/imagefiles/imagecodecs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "tests/framework/graphics/imagefiles/imagefilestestsupport.h"

namespace {

// Checks the shared table that maps MIME types to readers and format numbers to writers. The
// table, the file filter and the format index variables are global, so a test that empties them
// affects what later code sees. Functions that use the table fill it again when it is empty, but
// reading an index variable does not. The later tests lean on that difference: they empty the
// table, look for -1, then trigger a fill and look for 3.
class ImageCodecs : public test::ImageFileTest {};

TEST_F(ImageCodecs, NumbersWriteFormatsAcrossModulesInTableOrder)
{
    // The count fills an emptied table, so the index variables read directly further down have
    // their values.
    ASSERT_EQ(2, CountImageCodecModules());
    EXPECT_EQ(4, CountImageWriteFormats());
    const char* names[] = { "JPEG", "BMP", "Targa", "PNG" };
    const char* extensions[] = { "jpg", "bmp", "tga", "png" };
    for (int format = 0; format < 4; ++format) {
        EXPECT_STREQ(names[format], ImageWriteFormatName(format));
        EXPECT_STREQ(extensions[format], ImageWriteFormatExtension(format));
    }
    // Numbers outside the table give an empty string and not a null pointer; 4096 is also the
    // Photoshop number, which has no table entry.
    for (int format : { -1, 4, 4096 }) {
        EXPECT_STREQ("", ImageWriteFormatName(format));
        EXPECT_STREQ("", ImageWriteFormatExtension(format));
    }
    EXPECT_EQ(0, JpegFormatIndex);
    EXPECT_EQ(1, BmpFormatIndex);
    EXPECT_EQ(2, TargaFormatIndex);
    EXPECT_EQ(3, PngFormatIndex);
    EXPECT_EQ(4096, PsdFormatIndex);
}

TEST_F(ImageCodecs, ListsEveryReadableTypeInTheFileFilter)
{
    EXPECT_STREQ("*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg", ImageFileFilter.Buffer());
    // Registering again starts from an empty table and an empty filter.
    RegisterImageCodecs();
    // Appending to the old contents would give 4 modules here and a doubled filter.
    EXPECT_EQ(2, CountImageCodecModules());
    EXPECT_STREQ("*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg", ImageFileFilter.Buffer());
}

TEST_F(ImageCodecs, FindsTheReaderOfEachMimeTypeExactly)
{
    struct Case {
        const char* mimeType;
        int module, k;
    };
    // k counts readers within a module, not write formats: Targa is reader 3 but write format 2,
    // because GIF is read and not written.
    const Case cases[] = { { "image/jpeg", 0, 0 }, { "image/x-bmp", 0, 1 }, { "image/gif", 0, 2 },
                           { "image/x-targa", 0, 3 }, { "image/png", 1, 0 } };
    for (const Case& c : cases) {
        const ImageCodecModule* module = nullptr;
        int k = -1;
        ASSERT_TRUE(FindImageReader(c.mimeType, &module, &k)) << c.mimeType;
        EXPECT_EQ(ImageCodecModuleAt(c.module), module) << c.mimeType;
        EXPECT_EQ(c.k, k) << c.mimeType;
        EXPECT_STREQ(c.mimeType, module->readMimeTypes[k]);
    }
    const ImageCodecModule* module = nullptr;
    int k = 0;
    for (const char* other : { "image/tiff", "image/x-photoshop", "IMAGE/PNG", "" })
        EXPECT_FALSE(FindImageReader(other, &module, &k)) << other;
}

TEST_F(ImageCodecs, AnEmptiedTableFillsAgainOnFirstUse)
{
    using Use = std::function<void()>;
    const Use uses[] = {
        [] { EXPECT_EQ(2, CountImageCodecModules()); },
        [] { EXPECT_EQ(4, CountImageWriteFormats()); },
        [] { EXPECT_NE(nullptr, ImageCodecModuleAt(1)); },
        [] { EXPECT_STREQ("png", ImageWriteFormatExtension(3)); },
        [this] { EXPECT_EQ(0, Load(test::ImageFixture("rgb24_3x2.bmp"))); },
    };
    for (const Use& use : uses) {
        UnregisterImageCodecs();
        // Must be checked before use() runs, to show that the table really was empty.
        EXPECT_EQ(-1, PngFormatIndex);
        use();
        EXPECT_EQ(3, PngFormatIndex);
    }
}

TEST_F(ImageCodecs, IsFilledOnceWhenSeveralThreadsReadFirst)
{
    // Emptied first so that the threads compete to fill it.
    UnregisterImageCodecs();
    std::vector<std::thread> threads;
    std::vector<int> seen(8, -1);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            const ImageCodecModule* module = nullptr;
            int k = -1;
            // Each thread writes only its own element, and the vector keeps its size, so no lock
            // is needed. 0 means the reader was not found.
            seen[i] = FindImageReader("image/png", &module, &k) ? CountImageWriteFormats() : 0;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int value : seen)
        EXPECT_EQ(4, value);
}

TEST_F(ImageCodecs, RegistersAtFrameworkStartAndEmptiesAtShutDown)
{
    // Without this, a table filled by an earlier test could hide a start that registers nothing.
    UnregisterImageCodecs();
    StartFramework();
    EXPECT_EQ(3, PngFormatIndex);
    StopFramework();
    EXPECT_EQ(-1, PngFormatIndex);
}

}  // namespace
