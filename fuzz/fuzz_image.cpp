// One image reader: the input as a file with the extension FUZZ_IMAGE_EXTENSION, decoded at full
// size and under a size limit (the scaling path).
#include <cstddef>
#include <cstdint>

#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::InputFile(data, size, FUZZ_IMAGE_EXTENSION);
    for (int maxSize : { 0, 7 }) {
        QV_BaseImage image;
        LoadImageFile(path.c_str(), image, maxSize, maxSize == 0);
    }
    return 0;
}
