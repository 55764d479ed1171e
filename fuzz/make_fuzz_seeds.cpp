// Writes seed inputs made by the project's own writers: a small picture in every write format
// and a settings file. Usage: make_fuzz_seeds <folder>; the files go into <folder>/<target>/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/core/records/qv_message.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"

namespace {

// Four by three pixels, colours and alpha varying, so the writers keep alpha and palette paths.
void Paint(QV_BaseImage& image)
{
    image.Allocate(4, 3, 32);
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    for (int y = 0; y < buffer.height; ++y) {
        // Rows are stepped by rowBytes rather than width * 4, so padding at the end of a row does
        // no harm.
        uint8_t* row = buffer.pixels + y * buffer.rowBytes;
        for (int x = 0; x < buffer.width; ++x) {
            // With x up to 3 and y up to 2 no value leaves the byte range: the first byte reaches
            // 180, the second 200, and the third falls from 200 to 110.
            row[x * 4 + 0] = static_cast<uint8_t>(x * 60);
            row[x * 4 + 1] = static_cast<uint8_t>(y * 100);
            row[x * 4 + 2] = static_cast<uint8_t>(200 - x * 30);
            // Column 0 is fully transparent; the other columns take 255, 215 and 175 from the top
            // row down.
            row[x * 4 + 3] = static_cast<uint8_t>(x == 0 ? 0 : 255 - y * 40);
        }
    }
}

bool WriteImages(const std::filesystem::path& root)
{
    QV_BaseImage image;
    Paint(image);
    for (int format = 0; format < CountImageWriteFormats(); ++format) {
        const std::string extension = ImageWriteFormatExtension(format);
        // The extension names both the folder and the file, so formats that shared an extension
        // would write to the same path and the last would stay.
        const std::filesystem::path folder = root / ("fuzz_image_" + extension);
        std::filesystem::create_directories(folder);
        const std::string path = (folder / ("written." + extension)).string();
        // SaveImageFile answers 0 on success; the first failure ends the run, leaving the files
        // already written in place.
        if (SaveImageFile(image, path.c_str(), format, 90) != 0) {
            std::fprintf(stderr, "make_fuzz_seeds: could not write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool WriteSettings(const std::filesystem::path& root)
{
    QV_Message settings;
    // The quotes inside the text make the writer deal with its own delimiter.
    settings.Set("Name", "a \"quoted\" name");
    settings.Set("Count", int32_t(12));
    settings.Set("Scale", 0.25f);
    settings.Set("Shown", true);
    settings.Set("Colour", rgb_color{ 10, 20, 30, 255 });
    settings.Set("Area", QV_Rect(1, 2, 30, 40));
    const std::filesystem::path folder = root / "fuzz_settings";
    std::filesystem::create_directories(folder);
    return settings.Save((folder / "written.txt").string().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <folder>\n");
        return 2;
    }
    RegisterImageCodecs();
    // The settings are written only after every picture succeeded; either failure gives exit code
    // 1, while wrong usage gives 2.
    return WriteImages(argv[1]) && WriteSettings(argv[1]) ? 0 : 1;
}
