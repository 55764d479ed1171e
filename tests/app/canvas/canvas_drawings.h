// Small drawings and pictures that the canvas tests pick, draw and trace.
#pragma once

#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <string>
#include <vector>

namespace canvastest {

// A curve of straight segments through the points, on the layer's mesh.
inline K_Curve* AddPolyline(MeshLayer* layer, const std::vector<QV_Vector2>& points, bool closed)
{
    K_Mesh& mesh = layer->Mesh();
    K_Curve* curve = mesh.AddCurve();
    for (const QV_Vector2& p : points)
        curve->AddPoint(mesh.NewPoint(p, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
        curve->SetCurvature(i, K_Curve::PEAKED, 0);
    curve->fClosed = closed;
    layer->SetCurFrame(0);
    return curve;
}

// A closed square of half side r about (x, y) with a filled shape along it.
inline K_Shape* AddSquareShape(MeshLayer* layer, float x, float y, float r)
{
    K_Curve* curve = AddPolyline(layer, {{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}, true);
    K_Mesh& mesh = layer->Mesh();
    auto* shape = new K_Shape;
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
        shape->AppendEdge(mesh.GetCurveID(curve), s, 0);
    shape->fHasFill = true;
    shape->fHasOutline = false;
    mesh.AddShape(shape);
    layer->SetCurFrame(0);
    return shape;
}

// An 8 x 8 picture of pure red written as a PNG file.
inline bool WriteRedPicture(const std::string& path)
{
    QV_BaseImage picture;
    picture.Allocate(8, 8, 32);
    QV_PixelBuffer pixels;
    picture.GetPixelBuffer(pixels);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t* p = pixels.PixelAt(x, y);
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
        }
    return WritePngImage(path.c_str(), pixels);
}

} // namespace canvastest
