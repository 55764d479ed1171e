// Whole-file reads for the SWF writer.
#include "platform/swf/swf_filereader.h"

#include "platform/system/platform_file.h"

#include <sys/stat.h>

#include <cstdio>

// Opens the path, checks through the open handle that it is a regular file no longer than limit,
// and reads it in one go; after any failure out is empty.
bool SwfReadWholeFile(const char* path, std::size_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    struct stat info;
    bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0
        && static_cast<unsigned long long>(info.st_size) <= limit;
    if (ok) {
        out.resize(static_cast<std::size_t>(info.st_size));
        // An empty file succeeds without a read, while a short read counts as failure.
        ok = out.empty() || std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    if (!ok)
        out.clear();
    return ok;
}
