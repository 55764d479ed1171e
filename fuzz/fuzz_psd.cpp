// The layered Photoshop reader: the file's layers, each read as an image (the first few).
#include <cstddef>
#include <cstdint>

#include "framework/graphics/imagefiles/qv_psdfile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QV_PsdFile file;
    if (file.Open(fuzz::InputFile(data, size, "psd").c_str()) != 0)
        return 0;
    file.Bounds();
    for (int n = 0; n < file.CountLayers() && n < 8; ++n) {
        file.LayerBounds(n);
        QV_BaseImage image;
        file.ReadLayer(image, n);
    }
    return 0;
}
