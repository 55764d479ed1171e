// Codec module 1: PNG.
#include "framework/graphics/imagefiles/pngcodecmodule.h"

#include "framework/graphics/imagefiles/pngreader.h"
#include "framework/graphics/imagefiles/pngwriter.h"

namespace {

// Fills a table of codec functions that hand PNG work to the reader and writer functions, with 0
// as the one valid index: for any other k the text lookups give an empty string, and BeginRead and
// WriteImage give false.
int CountOne()
{
    return 1;
}

const char* ReadMimeType(int k)
{
    return k == 0 ? "image/png" : "";
}

const char* Extension(int k)
{
    return k == 0 ? "png" : "";
}

const char* WriteFormatName(int k)
{
    return k == 0 ? "PNG" : "";
}

bool BeginRead(int k, const char* path, int, void** handle, int* width, int* height, bool* hasAlpha)
{
    return k == 0 && PngBeginRead(path, handle, width, height, hasAlpha);
}

// The handle comes from a successful BeginRead and is used up here whatever the result, so neither
// ReadPixels nor AbortRead may follow with the same handle.
bool ReadPixels(int, void* handle, const QV_PixelBuffer& buffer)
{
    return PngReadPixels(handle, buffer);
}

void AbortRead(int, void* handle)
{
    PngAbortRead(handle);
}

bool WriteImage(int k, const char* path, const QV_PixelBuffer& buffer, int, int)
{
    return k == 0 && WritePngImage(path, buffer);
}

}  // namespace

ImageCodecModule MakePngCodecModule()
{
    ImageCodecModule module;
    module.CountReadTypes = CountOne;
    module.ReadMimeType = ReadMimeType;
    module.ReadExtension = Extension;
    module.CountWriteFormats = CountOne;
    module.WriteFormatName = WriteFormatName;
    module.WriteFormatExtension = Extension;
    module.BeginRead = BeginRead;
    module.ReadPixels = ReadPixels;
    module.AbortRead = AbortRead;
    module.WriteImage = WriteImage;
    return module;
}
