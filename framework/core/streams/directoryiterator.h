// Lists the entries of one folder, one pass, skipping "." and "..".
#pragma once

#include "framework/core/streams/qv_path.h"

namespace Platform {
struct FolderListing;
}

class DirectoryIterator {
public:
    explicit DirectoryIterator(const char* folder);
    ~DirectoryIterator();
    DirectoryIterator(const DirectoryIterator&) = delete;
    DirectoryIterator& operator=(const DirectoryIterator&) = delete;

    // The next entry name (file or folder) in the file system's order; null when the listing is over.
    // The name stays valid until the next call.
    const char* Next();

private:
    QV_Path fFolder;
    Platform::FolderListing* fListing;
    char fName[1024];
};
