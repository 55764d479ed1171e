// SVG texts imported through the document into a 480 pixel high fixture, and the resulting mesh
// written out as comparable records.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_colorvector.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/test_files.h"

namespace test {

// A curve: its points' positions and curvatures at frame 0, closed flag and segment flags.
struct CurveSeen {
    // Positions as stored in the mesh, with y upward: SVG (10, 10) is seen as (10, -10).
    std::vector<QV_Vector2> points;
    std::vector<float> curvatures;
    bool closed = false;
    // One flag per segment. A closed curve of three points has three, the last leading back to the
    // first point; an open one has two.
    std::vector<bool> segmentsOn;
};

struct ShapeSeen {
    bool fill = false;
    bool outline = false;
    // (curve, segment) of each edge.
    std::vector<std::pair<int32_t, int32_t>> edges;
    uint32_t fillColor = 0;  // 0xRRGGBBAA
    uint32_t lineColor = 0;
    float lineWidth = 0;
};

// Expects components from 0 to 1; a larger one would spill into the neighbouring byte. Rounding
// matters because a colour byte such as 247, stored as 247 / 255, may come back slightly below 247
// and would be cut to 246.
inline uint32_t ColorWord(const QV_ColorVector& c)
{
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

// The records are copies, so they can still be compared after further imports.
inline std::vector<CurveSeen> Curves(K_Mesh& mesh)
{
    std::vector<CurveSeen> curves;
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        K_Curve* curve = mesh.GetCurve(c);
        CurveSeen seen;
        for (int32_t i = 0; i < curve->GetNumPoints(); ++i) {
            seen.points.push_back(curve->PointAt(i)->fAnimPos.GetValue(0));
            seen.curvatures.push_back(curve->GetCurvature(i, 0));
        }
        seen.closed = curve->fClosed;
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
            seen.segmentsOn.push_back(curve->IsSegmentOn(s));
        curves.push_back(seen);
    }
    return curves;
}

inline std::vector<ShapeSeen> Shapes(K_Mesh& mesh)
{
    std::vector<ShapeSeen> shapes;
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i) {
        K_Shape* shape = mesh.GetShape(i);
        ShapeSeen seen;
        seen.fill = shape->fHasFill;
        seen.outline = shape->fHasOutline;
        // The two ID arrays run in parallel: entry e of both describes one edge.
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e)
            seen.edges.emplace_back(shape->fEdgeCurveIDs[e], shape->fEdgeSegmentIDs[e]);
        seen.fillColor = ColorWord(shape->fMyStyle.fFillCol.GetValue(0));
        seen.lineColor = ColorWord(shape->fMyStyle.fLineCol.GetValue(0));
        seen.lineWidth = shape->fMyStyle.fLineWidth;
        shapes.push_back(seen);
    }
    return shapes;
}

inline void ExpectPoints(const CurveSeen& curve, const std::vector<QV_Vector2>& points, const std::string& what)
{
    // Returns from this helper on a mismatch, which keeps the loop from indexing past the shorter
    // list; the calling test itself goes on.
    ASSERT_EQ(curve.points.size(), points.size()) << what;
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(curve.points[i].x, points[i].x, 1e-4f) << what << ", point " << i;
        EXPECT_NEAR(curve.points[i].y, points[i].y, 1e-4f) << what << ", point " << i;
    }
}

// A document 480 pixels high whose imports are neither fitted nor centred.
class SvgImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are global to the test program, so they are saved before being changed and
        // restored in TearDown, even when a test fails or switches them itself.
        fAutoScale = KavoGlobals::AutoScaleVectorImport;
        fAutoCenter = KavoGlobals::AutoCenterNewLayers;
        KavoGlobals::AutoScaleVectorImport = false;
        KavoGlobals::AutoCenterNewLayers = false;
        doc.fHeight = 480;
    }
    void TearDown() override
    {
        KavoGlobals::AutoScaleVectorImport = fAutoScale;
        KavoGlobals::AutoCenterNewLayers = fAutoCenter;
    }

    // The imported layer's mesh, or null when the import added no layer.
    K_Mesh* Import(const std::string& text, const char* name = "drawing.svg")
    {
        // The file name matters: the new layer is named after it.
        const std::string path = folder.Join(name);
        WriteFile(path, text);
        // Kept in a member so that a test can print the code when it gets null.
        fResult = doc.ImportSVG(path.c_str());
        if (fResult != KavoDoc::IMPORT_OK)
            return nullptr;
        // Relies on the import selecting its new layer. The mesh is part of that layer, so the
        // pointer must not outlive it; a selected layer of another type gives null.
        auto* layer = dynamic_cast<MeshLayer*>(doc.fSelLayer);
        return layer ? &layer->fMesh : nullptr;
    }
    // The body inside an svg element.
    K_Mesh* ImportBody(const std::string& body)
    {
        return Import("<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>");
    }

    // Declared before doc and therefore destroyed after it, so the folder outlasts the document
    // that read from it.
    TempFolder folder{"velmo_svg"};
    KavoDoc doc;
    int32_t fResult = 0;
    bool fAutoScale = true;
    bool fAutoCenter = true;
};

} // namespace test
