// A structure file of the script bindings turned into reference pages: whatever it holds, pages
// appear only beside it, under plain lower-case names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/help/scriptapireference.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    const std::string path = fuzz::InputFile(data, size, "txt");
    const fs::path folder = fs::path(path).parent_path();
    WriteScriptApiReference(path.c_str());
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".html")
            continue;
        for (char c : entry.path().filename().string()) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
            if (!plain)
                std::abort();
        }
        fs::remove(entry.path());
    }
    return 0;
}
