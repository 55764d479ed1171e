// The tessellator's glue: triangles become 3D faces of the model being built (both caps when
// extruding), and crossing edges are joined through combined vertices.
#include "lib_kavo/layers/vector/tessellatorglue.h"

#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "platform/tessellator.h"

#include <gtest/gtest.h>

#include <vector>

// Each run of three callback calls, with the layer passed as user data, completes one triangle.
// Extrusion stores it twice, once with the given z and normal index 0 and once with z negated and
// normal index 1, so three corners at z 0.125 give two faces and six points. Outside extrusion one
// face is stored.
TEST(TessellatorGlue, ExtrudedTrianglesMakeAFrontAndABackCapElseOneFace)
{
    MeshLayer layer;
    K_Mesh3D model;
    layer.fBuildMesh = &model;
    layer.f3DMode = VECTOR3D_EXTRUDE;
    model.CreateNewMaterial("cap");
    // The new material has index 1 because material 0 is there from the start.
    layer.fBuildMaterial = 1;
    std::vector<double> corners = {0, 0, 0.125, 1, 0, 0.125, 0, 1, 0.125};
    for (size_t i = 0; i < corners.size(); i += 3)
        TessVertexCallback(&corners[i], &layer);
    ASSERT_EQ(model.CountFaces(), 2);
    EXPECT_EQ(model.CountPoints(), 6);
    K_Face3D* front = model.Face(0);
    K_Face3D* back = model.Face(1);
    EXPECT_EQ(front->numP, 3);
    EXPECT_EQ(front->matID, 1);
    EXPECT_EQ(back->matID, 1);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(front->NormalIndex(k), 0);
        EXPECT_EQ(back->NormalIndex(k), 1);
        EXPECT_FLOAT_EQ(model.Point(front->PointIndex(k)).z, 0.125f);
        EXPECT_FLOAT_EQ(model.Point(back->PointIndex(k)).z, -0.125f);
    }
    EXPECT_EQ(layer.fTriCornerCount, 0);

    layer.f3DMode = VECTOR3D_INFLATE;
    // fBuildMaterial is still 1 here, so the matID of 0 expected below shows that a single face
    // follows the model's current material instead.
    model.SetCurMaterial(0);
    for (size_t i = 0; i < corners.size(); i += 3)
        TessVertexCallback(&corners[i], &layer);
    ASSERT_EQ(model.CountFaces(), 3);
    EXPECT_EQ(model.CountPoints(), 6) << "corners are found again";
    EXPECT_EQ(model.Face(2)->matID, 0);
    EXPECT_EQ(model.Face(2)->NormalIndex(0), -1);

    layer.fBuildMesh = nullptr;
    TessVertexCallback(&corners[0], &layer);
    EXPECT_EQ(layer.fTriCornerCount, 0) << "nothing is collected without a model";
}

TEST(TessellatorGlue, ABowTieIsCutAtItsCrossingIntoTwoFaces)
{
    MeshLayer layer;
    K_Mesh3D model;
    layer.fBuildMesh = &model;
    layer.f3DMode = VECTOR3D_LATHE;
    Platform::Tessellator tess(TessVertexCallback, TessCombineCallback);
    // The edge from (0,0) to (2,2) meets the one from (2,0) to (0,2) at (1,1). No corner lies
    // there, so the combine callback has to supply the fifth point.
    std::vector<double> bowTie = {0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 2, 0};
    tess.BeginPolygon(&layer);
    tess.BeginContour();
    // The same address serves as position and as vertex data, so the vertex callback reads three
    // doubles from it just as it does in the test above.
    for (size_t i = 0; i < bowTie.size(); i += 3)
        tess.AddVertex(&bowTie[i], &bowTie[i]);
    tess.EndContour();
    tess.EndPolygon();
    EXPECT_EQ(model.CountFaces(), 2);
    EXPECT_EQ(model.CountPoints(), 5) << "four corners and the crossing";
}
