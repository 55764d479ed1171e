// The fuzz input as a file on disk: one private folder per process, one file per extension.
#include "fuzz/fuzz_input_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

std::filesystem::path gFolder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

const std::filesystem::path& Folder()
{
    if (gFolder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo_fuzz_XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        gFolder = pattern;
        std::atexit(RemoveFolder);
    }
    return gFolder;
}

}  // namespace

std::string InputFile(const uint8_t* data, size_t size, const char* extension)
{
    const std::string path = (Folder() / (std::string("input.") + extension)).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzz
