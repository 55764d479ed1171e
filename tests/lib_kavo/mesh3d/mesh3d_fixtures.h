// Shared by the 3D model tests: faces, meshes built from corners, and a style palette for one test.
#pragma once

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/kavostylepalette.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace test {

inline std::array<int32_t, 4> Points(const K_Face3D& face) { return {face.p1, face.p2, face.p3, face.p4}; }
inline std::array<int32_t, 4> Normals(const K_Face3D& face) { return {face.n1, face.n2, face.n3, face.n4}; }
inline std::array<int32_t, 4> Textures(const K_Face3D& face) { return {face.t1, face.t2, face.t3, face.t4}; }

// A face record over the point indices, with matching normal and texture indices.
inline K_Face3D* FaceOf(std::initializer_list<int32_t> corners, int32_t material = -1)
{
    K_Face3D* face = new K_Face3D;
    face->numP = static_cast<int32_t>(corners.size());
    int32_t k = 0;
    for (int32_t index : corners) {
        face->SetPointIndex(k, index);
        face->SetNormalIndex(k, index);
        face->SetTextureIndex(k, index);
        k++;
    }
    face->matID = material;
    return face;
}

inline void AddPoints(K_Mesh3D& mesh, std::initializer_list<QV_Vector3> points)
{
    for (const QV_Vector3& p : points)
        mesh.AddPoint(p);
}

inline std::vector<std::string> RecordedErrors()
{
    std::vector<std::string> lines;
    for (int i = 0; i < RecordedScriptErrorCount(); ++i)
        lines.push_back(RecordedScriptError(i).Buffer());
    return lines;
}

// Installs a style palette whose current style is the given one for the life of the object.
class ScopedStylePalette {
public:
    explicit ScopedStylePalette(K_Style* style)
    {
        sStyle = style;
        fPalette.CurrentStyle = [] { return sStyle; };
        KavoStylePalette::Installed = &fPalette;
    }
    ~ScopedStylePalette()
    {
        KavoStylePalette::Installed = nullptr;
        sStyle = nullptr;
    }
    ScopedStylePalette(const ScopedStylePalette&) = delete;
    ScopedStylePalette& operator=(const ScopedStylePalette&) = delete;

private:
    static inline K_Style* sStyle = nullptr;
    KavoStylePalette fPalette{};
};

} // namespace test
