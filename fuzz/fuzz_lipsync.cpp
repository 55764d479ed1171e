// The switch layer's lip-sync data file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "lib_kavo/layers/switch/switchlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SwitchLayer layer;
    // A value is asked for only when SetSourceFile takes the file; the temporary path string lives
    // through that call.
    if (layer.SetSourceFile(fuzz::InputFile(data, size, "dat").c_str()))
        layer.GetValue(0);
    return 0;
}
