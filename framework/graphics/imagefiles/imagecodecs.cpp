// The table of image codec modules: registration, write formats and the process-wide format values.
#include "framework/graphics/imagefiles/imagecodecs.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/imagefiles/bitmapcodecmodule.h"
#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/pngcodecmodule.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"

// Keeps the table of codec modules and turns mime types and write format numbers into a module and
// that module's own number k. Filling the table builds each module from its factory, copies its
// texts and sets the format numbers and the file filter. The lookups call EnsureImageCodecs first,
// so an empty table is filled on demand. They then read the table without the mutex and may return
// pointers into it, so it must not be emptied or refilled while they or their results are in use.
int JpegFormatIndex = -1;
int BmpFormatIndex = -1;
int TargaFormatIndex = -1;
int PngFormatIndex = -1;
// Lies outside the table's numbers: two modules of at most 8 formats end at 15, so FindImageWriter
// returns false for it.
int PsdFormatIndex = 4096;
// Must stay above the load-time fill at the end of the file, because objects in one file are
// initialised in order.
QV_String ImageFileFilter;

namespace {

// Every codec module, in table order: adding a format family is one line here.
struct ImageCodecEntry {
    const char* name;
    int number;
    ImageCodecModule (*factory)();
};

// The order matters: write format numbers count through the modules in this sequence, and a mime
// type is searched in it.
const ImageCodecEntry kImageCodecs[] = {
    { "JPEG, BMP, GIF and Targa", 0, MakeBitmapCodecModule },
    { "PNG", 1, MakePngCodecModule },
};
constexpr int kModuleCapacity = sizeof kImageCodecs / sizeof kImageCodecs[0];

ImageCodecModule gModules[kModuleCapacity];
int gModuleCount = 0;
// Guards filling and emptying; readers of a filled table go by the flag alone.
std::mutex gTableMutex;
std::atomic<bool> gRegistered{ false };

void CopyText(char* target, size_t size, const char* text)
{
    // strncpy leaves a text that is too long without a terminator, hence the explicit 0. An 8-byte
    // extension buffer keeps 7 characters.
    std::strncpy(target, text ? text : "", size - 1);
    target[size - 1] = 0;
}

void NoteFormatIndex(const char* extension, int format)
{
    if (std::strcmp(extension, "jpg") == 0)
        JpegFormatIndex = format;
    else if (std::strcmp(extension, "bmp") == 0)
        BmpFormatIndex = format;
    else if (std::strcmp(extension, "tga") == 0)
        TargaFormatIndex = format;
    else if (std::strcmp(extension, "png") == 0)
        PngFormatIndex = format;
}

void FillModule(ImageCodecModule& module, int& nextFormat)
{
    module.readTypeCount = module.CountReadTypes();
    // The fixed text arrays have kMaxTypes rows, so types beyond that are left out.
    if (module.readTypeCount > ImageCodecModule::kMaxTypes)
        module.readTypeCount = ImageCodecModule::kMaxTypes;
    for (int k = 0; k < module.readTypeCount; ++k)
        CopyText(module.readMimeTypes[k], sizeof module.readMimeTypes[k], module.ReadMimeType(k));
    module.writeFormatCount = module.CountWriteFormats();
    if (module.writeFormatCount > ImageCodecModule::kMaxTypes)
        module.writeFormatCount = ImageCodecModule::kMaxTypes;
    // nextFormat runs on across modules: if the first module writes 3 formats, the second one's
    // format 0 gets number 3.
    for (int k = 0; k < module.writeFormatCount; ++k, ++nextFormat) {
        CopyText(module.writeFormatNames[k], sizeof module.writeFormatNames[k], module.WriteFormatName(k));
        CopyText(module.writeFormatExtensions[k], sizeof module.writeFormatExtensions[k],
                 module.WriteFormatExtension(k));
        NoteFormatIndex(module.writeFormatExtensions[k], nextFormat);
    }
}

void BuildFileFilter()
{
    // Starts afresh so that a second registration does not append to the old filter.
    ImageFileFilter = "";
    for (int m = 0; m < gModuleCount; ++m) {
        for (int k = 0; k < gModules[m].readTypeCount; ++k) {
            if (!ImageFileFilter.IsEmpty())
                ImageFileFilter.Append(";");
            ImageFileFilter.Append("*.");
            ImageFileFilter.Append(gModules[m].ReadExtension(k));
        }
    }
    // Adds a second spelling that no module lists by itself. Extensions jpg and bmp would give
    // "*.jpg;*.bmp;*.jpeg".
    ImageFileFilter.Append(";");
    ImageFileFilter.Append("*.jpeg");
}

// Whatever links the image file code gets its codecs registered at framework start-up.
const bool gServiceInstalled = (InstallImageCodecsService(), true);

void EmptyTable()
{
    // The flag drops first, so a lookup starting now waits at the mutex instead of using a table
    // being emptied.
    gRegistered.store(false, std::memory_order_release);
    for (int m = 0; m < gModuleCount; ++m)
        gModules[m] = ImageCodecModule();
    gModuleCount = 0;
    JpegFormatIndex = BmpFormatIndex = TargaFormatIndex = PngFormatIndex = -1;
}

void FillTable()
{
    EmptyTable();
    int nextFormat = 0;
    for (const ImageCodecEntry& entry : kImageCodecs) {
        ImageCodecModule& module = gModules[gModuleCount++];
        module = entry.factory();
        // The mutex is held and the flag is still down here, so a module's factory or text
        // functions must not call the lookups: EnsureImageCodecs would lock the same mutex again.
        FillModule(module, nextFormat);
    }
    PsdFormatIndex = 4096;
    BuildFileFilter();
    // Stored last, with release order: a thread that sees true also sees the finished table,
    // format numbers and filter.
    gRegistered.store(true, std::memory_order_release);
}

}  // namespace

bool RegisterImageCodecs()
{
    std::lock_guard<std::mutex> hold(gTableMutex);
    // Refills even a table that is already filled.
    FillTable();
    return true;
}

void UnregisterImageCodecs()
{
    std::lock_guard<std::mutex> hold(gTableMutex);
    // The flag is down afterwards, so the next lookup fills the table again.
    EmptyTable();
}

void EnsureImageCodecs()
{
    if (gRegistered.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(gTableMutex);
    // Checked again under the mutex, as another thread may have filled the table during the wait.
    // The lock gives the ordering, so a relaxed load is enough.
    if (!gRegistered.load(std::memory_order_relaxed))
        FillTable();
}

int CountImageCodecModules()
{
    EnsureImageCodecs();
    return gModuleCount;
}

const ImageCodecModule* ImageCodecModuleAt(int index)
{
    EnsureImageCodecs();
    return index >= 0 && index < gModuleCount ? &gModules[index] : nullptr;
}

int CountImageWriteFormats()
{
    EnsureImageCodecs();
    int count = 0;
    for (int m = 0; m < gModuleCount; ++m)
        count += gModules[m].writeFormatCount;
    return count;
}

bool FindImageWriter(int format, const ImageCodecModule** module, int* k)
{
    EnsureImageCodecs();
    if (format < 0)
        return false;
    // Subtracts each module's count until the number falls inside one. With counts 3 and 1, format
    // 3 fails the first test, becomes 0 and selects the second module with k = 0.
    for (int m = 0; m < gModuleCount; ++m) {
        if (format < gModules[m].writeFormatCount) {
            *module = &gModules[m];
            *k = format;
            return true;
        }
        format -= gModules[m].writeFormatCount;
    }
    return false;
}

const char* ImageWriteFormatName(int format)
{
    const ImageCodecModule* module = nullptr;
    int k = 0;
    // The name points into the table, so it lasts only until the table is emptied or refilled. An
    // unknown format gives an empty text.
    return FindImageWriter(format, &module, &k) ? module->writeFormatNames[k] : "";
}

const char* ImageWriteFormatExtension(int format)
{
    const ImageCodecModule* module = nullptr;
    int k = 0;
    return FindImageWriter(format, &module, &k) ? module->writeFormatExtensions[k] : "";
}

bool FindImageReader(const char* mimeType, const ImageCodecModule** module, int* k)
{
    EnsureImageCodecs();
    for (int m = 0; m < gModuleCount; ++m) {
        for (int type = 0; type < gModules[m].readTypeCount; ++type) {
            // An exact, case-sensitive comparison with the copied text, which holds at most 31
            // characters; the first match wins.
            if (std::strcmp(gModules[m].readMimeTypes[type], mimeType) == 0) {
                *module = &gModules[m];
                *k = type;
                return true;
            }
        }
    }
    return false;
}

void InstallImageCodecsService()
{
    SetFrameworkService(FRAMEWORK_IMAGE_CODECS, RegisterImageCodecs, UnregisterImageCodecs);
    SetFrameworkService(FRAMEWORK_IMAGE_CACHE, nullptr, DeleteImageCache);
}

namespace {

// Filled as the program loads too, so the format numbers are set before anyone reads them.
const bool gFilledAtLoad = (EnsureImageCodecs(), true);

}  // namespace
