// The base library's OBJ reader: the input as a file, read through the compressing file object
// (so plain and gzip input alike); the record read must survive its repair, normals, centres,
// weld and bounds as the 3D preview engine asks for them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "platform/brevik/bfile.h"
#include "platform/brevik/geom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BFile* file = BFile::OpenFile(fuzz::InputFile(data, size, "obj").c_str(), BFile::msRead,
                                  BFile::msUseCompression);
    if (!file)
        return 0;
    GEOM* geom = GEOM_ReadObjFile(file, nullptr);
    delete file;
    if (!geom)
        return 0;
    if (GEOM_VerifyAndFix(geom) == 0 && geom->numElements > 0) {
        std::vector<VERTEX> perPolygon(static_cast<size_t>(geom->numElements));
        GEOM_CalcPolyNormals(geom, perPolygon.data());
        GEOM_CalcPolyCentroids(geom, perPolygon.data());
    }
    GEOM_SetWeldTolerance(0.001f);
    GEOM_Weld(geom, nullptr, nullptr, nullptr);
    float box[9];
    GEOM_Bounds(geom, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5], &box[6], &box[7], &box[8], false);
    GEOM_Free(geom);
    return 0;
}
