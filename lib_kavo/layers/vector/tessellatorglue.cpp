// The tessellator's callbacks, handing each corner to the vector layer's triangle collectors.
#include "lib_kavo/layers/vector/tessellatorglue.h"

#include <cstdlib>
#include <cstring>

#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Passes the tessellator's corners to the MeshLayer that arrives as polygon data, narrowing the
// three doubles to float: one vertex callback feeds the collector for 3D faces, the other the one
// for physics shapes. The combine callback makes the vertex record where edges cross, laid out so
// that both vertex callbacks can read it.
constexpr size_t kCombinedRecordSize = 48;

} // namespace

void TessVertexCallback(void* vertexData, void* polygonData)
{
    const double* v = static_cast<const double*>(vertexData);
    MeshLayer::TessVertexTo3DFace(static_cast<MeshLayer*>(polygonData), static_cast<float>(v[0]),
                                  static_cast<float>(v[1]), static_cast<float>(v[2]));
}

void TessVertexDataCallback(void* vertexData, void* polygonData)
{
    const double* v = static_cast<const double*>(vertexData);
    MeshLayer::TessVertexToPhysicsShape(static_cast<MeshLayer*>(polygonData), static_cast<float>(v[0]),
                                        static_cast<float>(v[1]), static_cast<float>(v[2]));
}

void* TessCombineCallback(const double position[3], void* const[4], const float[4], void*)
{
    void* record = std::malloc(kCombinedRecordSize);
    if (!record)
        return nullptr;
    // The position covers only the first 24 of the 48 bytes; clearing the record first keeps the
    // remainder at zero.
    std::memset(record, 0, kCombinedRecordSize);
    std::memcpy(record, position, 3 * sizeof(double));
    return record;
}
