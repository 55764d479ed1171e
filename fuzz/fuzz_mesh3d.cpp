// The OBJ reader (FUZZ_OBJ) or the MTL reader: the input as a file; the model read must hold
// together enough to be measured, scaled and given its edges.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    K_Mesh3D mesh;
#ifdef FUZZ_OBJ
    mesh.ImportOBJ(fuzz::InputFile(data, size, "obj").c_str());
#else
    mesh.ImportMTL(fuzz::InputFile(data, size, "mtl").c_str());
#endif
    mesh.RebuildEdgeList();
    mesh.ScaleToRadius(1.0f);
    return 0;
}
