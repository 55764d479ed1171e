// DirectoryIterator: one pass over the entries of a folder.
#include "framework/core/streams/directoryiterator.h"

#include "framework/core/text/utf_conversion.h"
#include "platform/system/platform_file.h"

#include <cstring>

namespace {

// Opens the listing in the constructor and hands out one usable name per call of Next, copied into
// fName. Once the entries run out the listing is closed and nulled, so further calls go straight
// to the null answer.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

DirectoryIterator::DirectoryIterator(const char* folder)
    : fFolder(folder)
    , fListing(nullptr)
{
    fName[0] = 0;
    // An unconvertible name lists nothing rather than the current folder.
    if (!fFolder.IsEmpty() && IsConvertibleUtf8(fFolder.Buffer()))
        fListing = Platform::OpenFolder(fFolder.Buffer());
}

DirectoryIterator::~DirectoryIterator()
{
    Platform::CloseFolder(fListing);
}

const char* DirectoryIterator::Next()
{
    while (fListing) {
        const char* name = Platform::NextFolderEntry(fListing);
        if (!name) {
            Platform::CloseFolder(fListing);
            fListing = nullptr;
            break;
        }
        // A name of 1024 bytes or more would not fit with its closing zero, so it is skipped, not
        // cut.
        if (IsDotEntry(name) || std::strlen(name) >= sizeof(fName))
            continue;
        std::strcpy(fName, name);
        return fName;
    }
    return nullptr;
}
