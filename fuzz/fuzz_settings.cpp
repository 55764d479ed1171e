// A settings file, read into a record that is then written and read back.
#include <cstddef>
#include <cstdint>

#include "framework/core/records/qv_message.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QV_Message settings;
    const std::string path = fuzz::InputFile(data, size, "txt");
    if (settings.Load(path.c_str()) && settings.Save(path.c_str())) {
        QV_Message again;
        again.Load(path.c_str());
    }
    return 0;
}
