// The system's polygon tessellator, set up once the way the vector layer needs it: odd winding,
// separate triangles only.
#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// Contours of a polygon go in, triangles come out: every corner of every triangle reaches the
// vertex function with the data pointer its vertex was added with (or one the combine function
// made) and the polygon's data. Corners come in threes, one triangle after another.
//
// Vertex positions are three doubles that must stay where they are until EndPolygon. Records the
// combine function returns must come from std::malloc; the tessellator frees them once the
// polygon ends, so nothing made for one polygon outlives it.
class Tessellator {
public:
    using VertexFunction = void (*)(void* vertexData, void* polygonData);
    // Makes a vertex where edges cross; its first three doubles are the position.
    using CombineFunction = void* (*)(const double position[3], void* const neighbours[4], const float weights[4],
                                      void* polygonData);

    Tessellator(VertexFunction vertex, CombineFunction combine);
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // False when the system could not make a tessellator; every call then does nothing.
    bool IsReady() const { return fTess != nullptr; }
    void BeginPolygon(void* polygonData);
    void BeginContour();
    void AddVertex(double* position, void* vertexData);
    void EndContour();
    // Emits the triangles, then frees the combined vertices.
    void EndPolygon();
    // The system reported an error during the last polygon (its triangles may be missing).
    bool HadError() const { return fError != 0; }

private:
    static void Vertex(void* vertexData, void* self);
    static void Combine(double position[3], void* neighbours[4], float weights[4], void** out, void* self);
    static void EdgeFlag(unsigned char flag, void* self);
    static void Error(unsigned int code, void* self);

    void* fTess;
    VertexFunction fVertex;
    CombineFunction fCombine;
    void* fPolygonData = nullptr;
    int32_t fError = 0;
    // Made by the combine function for the present polygon.
    std::vector<void*> fCombined;
};

} // namespace Platform
