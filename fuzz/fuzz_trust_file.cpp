// A trust file of the browser plug-in, updated with the library page's folder: whatever it held,
// it then begins with the byte-order mark and lists the folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "library/trustfile.h"

namespace {

const char kLine[] = "/opt/velmo/Resources/LHVGUI";

std::string Lower(std::string text)
{
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::InputFile(data, size, "cfg");
    AddTrustFileLine(path.c_str(), kLine);
    std::ifstream in(path, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after.compare(0, 3, "\xEF\xBB\xBF") != 0 || Lower(after).find(Lower(kLine)) == std::string::npos)
        std::abort();
    return 0;
}
