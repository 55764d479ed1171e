// The functions the polygon tessellator calls while a vector layer's filled shapes are cut into
// triangles: for 3D faces, for physics shapes, and for vertices where edges cross.
#pragma once

// The polygon data is the MeshLayer being triangulated, the vertex data three doubles.
void TessVertexCallback(void* vertexData, void* polygonData);
void TessVertexDataCallback(void* vertexData, void* polygonData);
// A new record of 48 bytes from std::malloc with the position in its first three doubles; the
// tessellator frees it when the polygon ends. The blend weights are not used.
void* TessCombineCallback(const double position[3], void* const neighbours[4], const float weights[4],
                          void* polygonData);
