// Illustrator and EPS texts imported through the document into a 480 pixel high fixture, or read
// straight from memory into a mesh.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/import/epsreader.h"
#include "tests/lib_kavo/import/svgimport_fixtures.h"

namespace test {

struct EpsOptions {
    const rgb_color* fill = nullptr;
    bool limitSamples = false;
    bool normalise = false;
    bool allowLarge = false;
};

// Reads the text into the mesh as the tracing routes and the import command do.
inline void ReadEps(const std::string& text, K_Mesh* mesh, const EpsOptions& o = {},
                    EpsProgressCallback progress = nullptr)
{
    QV_MemReader stream(text.data(), static_cast<int32_t>(text.size()));
    ShapeBuildOptions options(0, mesh, 1.0f);
    ImportIllustratorFile(480, &options, stream, o.limitSamples, progress, o.allowLarge);
}

// The alerts shown, each as its three lines joined by " / ".
inline std::vector<std::string> AlertLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < RecordedAlertCount(); ++i) {
        const AlertRecord alert = RecordedAlert(i);
        lines.push_back(std::string(alert.message.Buffer()) + " / " + alert.detail.Buffer() + " / " +
                        alert.third.Buffer() + " [" + alert.button1.Buffer() + "]");
    }
    return lines;
}

// Every point finite, and every reference of points, curves and shape edges inside the mesh.
inline void ExpectConsistent(const K_Mesh& mesh, const std::string& what)
{
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        const QV_Vector2 p = mesh.GetPoint(i)->fPos;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << what << ": point " << i;
    }
    ASSERT_TRUE(mesh.BlockReferencesValid(0, mesh.GetNumPoints(), 0, mesh.GetNumCurves())) << what;
    for (int32_t s = 0; s < mesh.GetNumShapes(); ++s) {
        const K_Shape* shape = mesh.GetShape(s);
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
            const K_Curve* curve = mesh.GetCurve(shape->fEdgeCurveIDs[e]);
            ASSERT_NE(curve, nullptr) << what << ": shape " << s << " edge " << e;
            ASSERT_LT(shape->fEdgeSegmentIDs[e], curve->GetNumSegments()) << what << ": shape " << s;
            ASSERT_GE(shape->fEdgeSegmentIDs[e], 0) << what << ": shape " << s;
        }
    }
}

// A document 480 pixels high whose new layers stay where they are put.
class EpsImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fAutoCenter = KavoGlobals::AutoCenterNewLayers;
        KavoGlobals::AutoCenterNewLayers = false;
        doc.fHeight = 480;
        ClearRecordedAlerts();
    }
    void TearDown() override
    {
        KavoGlobals::AutoCenterNewLayers = fAutoCenter;
        ClearRecordedAlerts();
    }

    // The new layer's mesh, or null when the import added no layer.
    K_Mesh* Import(const std::string& text, const EpsOptions& o = {})
    {
        const std::string path = folder.Join("artwork.eps");
        WriteFile(path, text);
        fResult = doc.ImportEPS(path.c_str(), true, o.fill, o.limitSamples, o.normalise, nullptr, o.allowLarge);
        if (fResult != KavoDoc::IMPORT_OK)
            return nullptr;
        auto* layer = dynamic_cast<MeshLayer*>(doc.fSelLayer);
        return layer ? &layer->fMesh : nullptr;
    }

    TempFolder folder{"velmo_eps"};
    KavoDoc doc;
    int32_t fResult = 0;
    bool fAutoCenter = true;
};

} // namespace test
