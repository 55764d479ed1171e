// The 3D model's lists, removal remapping, derived normals and edges, scaling and materials.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include "lib_kavo/mesh3d/k_edge3d.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// New meshes and materials take starting values from KavoGlobals, so a test that changes them must
// not affect the next one. The fixture puts the three values back and clears the recorded script
// errors before and after each test.
class KMesh3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFill = KavoGlobals::FillCol;
        fLine = KavoGlobals::LineCol;
        fWidth = KavoGlobals::LineWidth;
        ClearRecordedScriptErrors();
    }
    void TearDown() override
    {
        KavoGlobals::FillCol = fFill;
        KavoGlobals::LineCol = fLine;
        KavoGlobals::LineWidth = fWidth;
        ClearRecordedScriptErrors();
    }

    rgb_color fFill, fLine;
    float fWidth = 0;
};

void ExpectColor(const rgb_color& actual, const rgb_color& expected)
{
    EXPECT_EQ(std::make_tuple(actual.r, actual.g, actual.b, actual.a),
              std::make_tuple(expected.r, expected.g, expected.b, expected.a));
}

// Compares each axis with a tolerance of 1e-5, which absorbs the rounding of normalising and
// scaling. Differences smaller than that go unnoticed.
void ExpectVector(const QV_Vector3& actual, const QV_Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Flattens the mesh's edges to low point, high point, first face and second face, the layout
// EdgesByScan builds, so the two lists compare directly. The last value is -1 when no second use
// of the edge was found.
std::vector<std::array<int32_t, 4>> EdgesOf(const K_Mesh3D& mesh)
{
    std::vector<std::array<int32_t, 4>> edges;
    for (int32_t i = 0; i < mesh.CountEdges(); ++i) {
        const K_Edge3D& e = *mesh.Edge(i);
        edges.push_back({e.lowPoint, e.highPoint, e.firstFace, e.secondFace});
    }
    return edges;
}

// The edge list built literally by the scan from the list's end that defines its order.
std::vector<std::array<int32_t, 4>> EdgesByScan(const K_Mesh3D& mesh)
{
    std::vector<std::array<int32_t, 4>> edges;
    // Faces are taken in index order, which decides both which face is first on an edge and which
    // later one ends up second.
    for (int32_t j = 0; j < mesh.CountFaces(); ++j) {
        const K_Face3D& face = *mesh.Face(j);
        if (face.numP < 3)
            continue;
        for (int32_t k = 0; k < face.numP; ++k) {
            // The remainder closes the outline: in a triangle, corner 2 is paired with corner 0.
            int32_t a = face.PointIndex(k), b = face.PointIndex((k + 1) % face.numP);
            // With the lower index first, 1-2 in one face and 2-1 in its neighbour count as the
            // same edge.
            if (a > b)
                std::swap(a, b);
            int32_t i = static_cast<int32_t>(edges.size()) - 1;
            bool done = false;
            for (; i >= 0; --i) {
                // Passes over entries with a higher low index and over those with the same low
                // index but another high one. The scan therefore stops at the same edge or at the
                // last entry whose low index is smaller.
                if (edges[i][0] > a || (edges[i][0] == a && edges[i][1] != b))
                    continue;
                if (edges[i][0] == a) {
                    // A later face overwrites this slot, so an edge shared by faces 0, 1 and 2
                    // ends with 0 and 2. A face that repeats an edge can be named in both slots.
                    edges[i][3] = j;
                    done = true;
                } else {
                    // Inserting right behind the smaller low index puts the new edge ahead of
                    // older ones with the same low index. With 0-1 and 1-2 in the list, 1-3 stops
                    // at 0-1 and lands before 1-2.
                    edges.insert(edges.begin() + i + 1, {a, b, j, -1});
                    done = true;
                }
                break;
            }
            // Reached when no entry has a smaller low index and the edge is not there yet, the
            // empty list included. Adding 0-2 to a list of 0-1 and 1-2 passes both and goes to the
            // front.
            if (!done)
                edges.insert(edges.begin(), {a, b, j, -1});
        }
    }
    return edges;
}

} // namespace

TEST_F(KMesh3DTest, ANewMeshTakesThePalettesStyleMadeOpaqueElseTheApplicationDefaults)
{
    // The alphas of 4 and 0 differ from 255, so the checks below can tell that the constructor
    // replaced them.
    KavoGlobals::FillCol = rgb_color{1, 2, 3, 4};
    KavoGlobals::LineCol = rgb_color{5, 6, 7, 0};
    KavoGlobals::LineWidth = 0.02f;
    {
        K_Mesh3D mesh;
        ASSERT_EQ(mesh.CountMaterials(), 1);
        ExpectColor(mesh.DefaultColor(), rgb_color{1, 2, 3, 255});
        ExpectColor(mesh.DefaultEdgeColor(), rgb_color{5, 6, 7, 255});
        EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.02f);
        // With -1 there is no current material, and faces added now get a matID of -1.
        EXPECT_EQ(mesh.fCurMaterial, -1);
        EXPECT_FALSE(mesh.Clockwise());
        EXPECT_TRUE(mesh.Material(0)->drawEdges);
    }
    {
        // A palette without a style is no palette.
        test::ScopedStylePalette palette(nullptr);
        K_Mesh3D mesh;
        ExpectColor(mesh.DefaultColor(), rgb_color{1, 2, 3, 255});
    }
    K_Style style;
    // The colours are set at frame 0 and the current frame is moved there too, so the style's
    // current colours are the ones set here.
    style.fFillCol.SetValue(0, rgb_color{200, 100, 50, 10});
    style.fLineCol.SetValue(0, rgb_color{9, 8, 7, 0});
    style.fFillCol.SetCurFrame(0);
    style.fLineCol.SetCurFrame(0);
    style.fLineWidth = 0.05f;
    // Declared after the style so that it is destroyed first, and the installed palette does not
    // outlive the style it points to. Two of these must not overlap: they share one static style
    // pointer, and the destructor of either clears it.
    test::ScopedStylePalette palette(&style);
    K_Mesh3D mesh;
    ExpectColor(mesh.DefaultColor(), rgb_color{200, 100, 50, 255});
    ExpectColor(mesh.DefaultEdgeColor(), rgb_color{9, 8, 7, 255});
    EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.05f);
    // A material made on its own takes the palette's line width but starts white, unlike material
    // 0 of a mesh, which takes the palette's fill colour.
    K_Material3D material;
    EXPECT_FLOAT_EQ(material.edgeWidth, 0.05f);
    ExpectColor(material.color, rgb_color{255, 255, 255, 255});
}

TEST_F(KMesh3DTest, EmptyLeavesOnlyOneNewDefaultMaterial)
{
    // Gives the width a known value, because the material that Empty creates reads it from here
    // again.
    KavoGlobals::LineWidth = 0.03f;
    K_Mesh3D mesh;
    test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.AddNormal(QV_Vector3(0, 0, 2));
    mesh.AddTexturePoint(QV_Vector2(0.5f, 0.5f));
    mesh.CreateNewMaterial("Skin");
    mesh.AddFace(0, 1, 2);
    mesh.RebuildEdgeList();
    // Colour and drawEdges are moved off their starting values, so an old material 0 that was
    // merely kept would fail the checks below.
    mesh.SetDefaultColor(rgb_color{1, 1, 1, 1});
    mesh.Material(0)->drawEdges = false;
    mesh.Empty();
    EXPECT_EQ(mesh.CountPoints() + mesh.CountNormals() + mesh.CountTexturePoints() + mesh.CountFaces()
                  + mesh.CountEdges(), 0);
    ASSERT_EQ(mesh.CountMaterials(), 1);
    ExpectColor(mesh.DefaultColor(), rgb_color{255, 255, 255, 255});
    ExpectColor(mesh.DefaultEdgeColor(), rgb_color{0, 0, 0, 255});
    EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), 0.03f);
    EXPECT_TRUE(mesh.Material(0)->drawEdges);
    EXPECT_TRUE(mesh.Material(0)->name.IsEmpty());
    // The material it named is gone, so new faces must not name it.
    EXPECT_EQ(mesh.fCurMaterial, -1);
}

TEST_F(KMesh3DTest, GettersOutsideTheListsGiveNeutralValuesAndTheirMessages)
{
    K_Mesh3D mesh;
    test::AddPoints(mesh, {{1, 2, 3}});
    mesh.AddNormal(QV_Vector3(0, 3, 0));
    mesh.AddTexturePoint(QV_Vector2(0.25f, 0.5f));
    // AddFace accepts a face whose three corners are the same point, so one point is enough to
    // have a face in the list.
    mesh.AddFace(0, 0, 0);
    // The call returns whether the neutral result was seen. A null message means that the call
    // must record no error at all.
    struct Case {
        const char* what;
        std::function<bool()> call;
        const char* message;
    };
    // The lambdas share one mesh and run in order, so a call that changed it would upset later
    // rows. Edge 0 is out of range because adding a face does not build the edge list; only
    // RebuildEdgeList does.
    const std::vector<Case> cases = {
        {"Point", [&] { return mesh.Point(1).SquaredMag() == 0; }, "K_Mesh3D::Point - out of range"},
        {"Point -1", [&] { return mesh.Point(-1).SquaredMag() == 0; }, "K_Mesh3D::Point - out of range"},
        {"SetPoint", [&] { mesh.SetPoint(1, QV_Vector3(9, 9, 9)); return mesh.Point(0).x == 1; },
         "K_Mesh3D::SetPoint - out of range"},
        {"SetNormal", [&] { mesh.SetNormal(-1, QV_Vector3(9, 9, 9)); return mesh.Normal(0).y == 1; },
         "K_Mesh3D::SetNormal - out of range"},
        {"Face", [&] { return mesh.Face(1) == nullptr; }, "K_Mesh3D::Face - out of range"},
        {"Material", [&] { return mesh.Material(1) == nullptr; }, "K_Mesh3D::Material - out of range"},
        {"Edge", [&] { return mesh.Edge(0) == nullptr; }, "K_Mesh3D::Edge - out of range"},
        {"Normal", [&] { return mesh.Normal(1).SquaredMag() == 0; }, nullptr},
        {"TexturePoint", [&] { return mesh.TexturePoint(-1).x == 0 && mesh.TexturePoint(1).y == 0; }, nullptr},
        {"removals", [&] {
             mesh.RemovePoint(1);
             mesh.RemoveNormal(-1);
             mesh.RemoveTexturePoint(5);
             mesh.RemoveFace(1);
             mesh.RemoveMaterial(3);
             mesh.SetCurMaterial(1);
             return mesh.CountPoints() == 1 && mesh.CountFaces() == 1 && mesh.fCurMaterial == -1;
         }, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the comparison below sees only the messages of that row's call
        // and also catches a message recorded twice.
        ClearRecordedScriptErrors();
        EXPECT_TRUE(c.call()) << c.what;
        std::vector<std::string> expected;
        if (c.message)
            expected.push_back(c.message);
        EXPECT_EQ(test::RecordedErrors(), expected) << c.what;
    }
    // In-range values come back as stored: normals normalised on adding, set ones as they are.
    ExpectVector(mesh.Normal(0), QV_Vector3(0, 1, 0));
    mesh.SetNormal(0, QV_Vector3(0, 3, 0));
    ExpectVector(mesh.Normal(0), QV_Vector3(0, 3, 0));
    // Even a vector as short as 1e-7 comes back with length 1.
    mesh.AddNormal(QV_Vector3(0, 0, 1e-7f));
    ExpectVector(mesh.Normal(1), QV_Vector3(0, 0, 1));
}

TEST_F(KMesh3DTest, FetchingAMaterialChangesNothing)
{
    K_Mesh3D mesh;
    mesh.CreateNewMaterial("Second");
    // A negative index gives material 0, so a face's matID of -1 can be passed on as it is and
    // finds the default material. Only an index past the end gives null.
    EXPECT_EQ(mesh.Material(-5), mesh.Material(0));
    EXPECT_TRUE(mesh.Material(0)->drawEdges);
    EXPECT_EQ(mesh.Material(1)->name, "Second");
    EXPECT_EQ(mesh.Material(2), nullptr);
    // Checked again after the failed fetch above, since a getter must not alter material 0 on that
    // path either.
    EXPECT_TRUE(mesh.Material(0)->drawEdges);
}

TEST_F(KMesh3DTest, AddUniquePointMatchesWithinAMillionthOnEveryAxisTakingTheHighestIndex)
{
    K_Mesh3D mesh;
    // Points 0 and 2 coincide on purpose: an answer of 2 shows that the highest matching index
    // wins.
    test::AddPoints(mesh, {{0, 0, 0}, {5, 5, 5}, {0, 0, 0}});
    EXPECT_EQ(mesh.AddUniquePoint(QV_Vector3(0.000001f, 0, 0)), 2);
    // The axes are compared one by one. This point lies about 1.4 millionths away in a straight
    // line, but no axis is off by more than one, so it matches.
    EXPECT_EQ(mesh.AddUniquePoint(QV_Vector3(0, -0.000001f, 0.000001f)), 2);
    EXPECT_EQ(mesh.CountPoints(), 3);
    // Just over the limit on one axis, so the point is appended as index 3.
    EXPECT_EQ(mesh.AddUniquePoint(QV_Vector3(0.0000011f, 0, 0)), 3);
    EXPECT_EQ(mesh.AddUniquePoint(QV_Vector3(5, 5, 5.0000001f)), 1);
    EXPECT_EQ(mesh.CountPoints(), 4);
}

TEST_F(KMesh3DTest, RemovalsRemapEveryFaceWithoutShorteningIt)
{
    struct Case {
        const char* what;
        std::function<void(K_Mesh3D&)> remove;
        std::function<std::array<int32_t, 4>(const K_Face3D&)> slots;
        std::array<int32_t, 4> expected;
    };
    // The face uses 1, 2 and 3. Removing point 2 leaves 1 alone, turns 2 into -1 and moves 3 down
    // to 2, which gives {1, -1, 2, -1}. The last row shows that removing a point leaves the normal
    // indices untouched.
    const std::vector<Case> cases = {
        {"point 2", [](K_Mesh3D& m) { m.RemovePoint(2); }, test::Points, {1, -1, 2, -1}},
        {"point 0", [](K_Mesh3D& m) { m.RemovePoint(0); }, test::Points, {0, 1, 2, -1}},
        {"point 3", [](K_Mesh3D& m) { m.RemovePoint(3); }, test::Points, {1, 2, -1, -1}},
        {"normal 1", [](K_Mesh3D& m) { m.RemoveNormal(1); }, test::Normals, {-1, 1, 2, -1}},
        {"texture point 3", [](K_Mesh3D& m) { m.RemoveTexturePoint(3); }, test::Textures, {1, 2, -1, -1}},
        {"point 2 leaves normals", [](K_Mesh3D& m) { m.RemovePoint(2); }, test::Normals, {1, 2, 3, -1}},
    };
    for (const Case& c : cases) {
        K_Mesh3D mesh;
        test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
        // Four entries in each list make index 3 valid for normals and texture points as well as
        // for points.
        for (int i = 0; i < 4; ++i) {
            mesh.AddNormal(QV_Vector3(0, 0, 1));
            mesh.AddTexturePoint(QV_Vector2(0, 0));
        }
        mesh.AppendFace(test::FaceOf({1, 2, 3}));
        c.remove(mesh);
        ASSERT_EQ(mesh.CountFaces(), 1) << c.what;
        // The corner count stays 3 even when a corner has become -1, so code that walks a face
        // must expect -1 inside the count.
        EXPECT_EQ(mesh.Face(0)->numP, 3) << c.what;
        EXPECT_EQ(c.slots(*mesh.Face(0)), c.expected) << c.what;
    }
}

TEST_F(KMesh3DTest, RemovingMaterialsRemapsFacesAndTheCurrentMaterialAndKeepsTheLast)
{
    K_Mesh3D mesh;
    test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.CreateNewMaterial("a");
    mesh.CreateNewMaterial("b");
    mesh.CreateNewMaterial("c");
    // One face for no material and one for each of the four indices, so a single removal shows
    // what happens below, at and above the removed index.
    for (int32_t id : {-1, 0, 1, 2, 3})
        mesh.AppendFace(test::FaceOf({0, 1, 2}, id));
    EXPECT_EQ(mesh.fCurMaterial, 3);
    mesh.RemoveMaterial(1);
    std::vector<int32_t> ids;
    for (int32_t j = 0; j < mesh.CountFaces(); ++j)
        ids.push_back(mesh.Face(j)->matID);
    // Faces of the removed material 1 fall back to -1, 2 and 3 move down by one, and -1 and 0
    // stay.
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, 0, -1, 1, 2}));
    EXPECT_EQ(mesh.fCurMaterial, 2);
    // Material 2 is now "c", the current one, so its removal leaves no current material rather
    // than passing the role to a neighbour.
    mesh.RemoveMaterial(2);
    EXPECT_EQ(mesh.fCurMaterial, -1);
    // Material 0 may go while another takes its place, never the last one.
    mesh.RemoveMaterial(0);
    ASSERT_EQ(mesh.CountMaterials(), 1);
    // Only the default material and "b" were left, so "b" slides down to index 0.
    EXPECT_EQ(mesh.Material(0)->name, "b");
    mesh.RemoveMaterial(0);
    ASSERT_EQ(mesh.CountMaterials(), 1);
    EXPECT_EQ(mesh.Material(0)->name, "b");
}

TEST_F(KMesh3DTest, RebuildingNormalsSumsFaceNormalsPerPointOnlyWhenAskedOrMissing)
{
    K_Mesh3D mesh;
    // Two triangles meeting at a right angle along the x axis, a point no face uses, and a
    // degenerate face.
    test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 7}, {2, 2, 2}});
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(1, 0, 3);
    mesh.AddFace(5, 5, 5);
    mesh.AddNormal(QV_Vector3(1, 0, 0));
    // The mesh already has a normal, so without being forced the call changes nothing and the
    // faces keep their -1 indices.
    mesh.RebuildNormals(false);
    ASSERT_EQ(mesh.CountNormals(), 1);
    EXPECT_EQ(test::Normals(*mesh.Face(0)), (std::array<int32_t, 4>{-1, -1, -1, -1}));

    mesh.RebuildNormals(true);
    ASSERT_EQ(mesh.CountNormals(), 6);
    ExpectVector(mesh.Face(0)->normal, QV_Vector3(0, 0, 1));
    ExpectVector(mesh.Face(1)->normal, QV_Vector3(0, 1, 0));
    // The three corners coincide and span no area, so the face gets the fallback normal along z.
    ExpectVector(mesh.Face(2)->normal, QV_Vector3(0, 0, 1));
    // Points 0 and 1 belong to both triangles. The sum of (0, 0, 1) and (0, 1, 0) is (0, 1, 1),
    // and normalising it divides by the square root of two.
    const float half = 0.70710678f;
    ExpectVector(mesh.Normal(0), QV_Vector3(0, half, half));
    ExpectVector(mesh.Normal(1), QV_Vector3(0, half, half));
    ExpectVector(mesh.Normal(2), QV_Vector3(0, 0, 1));
    ExpectVector(mesh.Normal(3), QV_Vector3(0, 1, 0));
    // No face uses point 4, so its sum is zero and it too gets the z direction instead of a
    // division by zero.
    ExpectVector(mesh.Normal(4), QV_Vector3(0, 0, 1));
    ExpectVector(mesh.Normal(5), QV_Vector3(0, 0, 1));
    // Normals are stored in point order, so the corners 1, 0, 3 name normals 1, 0, 3.
    EXPECT_EQ(test::Normals(*mesh.Face(1)), (std::array<int32_t, 4>{1, 0, 3, -1}));

    // A face a script pointed past the points neither reads outside nor gets a share.
    K_Face3D* broken = test::FaceOf({0, 99, -4, 1000000});
    // A count of 9 goes beyond the four slots a face has, so the rebuild must limit the count as
    // well as the indices.
    broken->numP = 9;
    mesh.AppendFace(broken);
    mesh.RebuildNormals(true);
    // The mesh keeps the very face it was given, not a copy, which is why the result can be read
    // through this pointer.
    ExpectVector(broken->normal, QV_Vector3(0, 0, 1));
    EXPECT_EQ(mesh.CountNormals(), 6);
}

TEST_F(KMesh3DTest, TheEdgeListIsOrderedByLowIndexNewestFirstWithTheLastSharingFaceSecond)
{
    K_Mesh3D mesh;
    test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}});
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(1, 2, 3);
    mesh.AddFace(1, 2, 4);
    mesh.RebuildEdgeList();
    // Edge 0-2 comes before 0-1 because it was added later. Edge 1-2 belongs to all three faces:
    // face 0 stays first, and face 2 replaces face 1 as second.
    const std::vector<std::array<int32_t, 4>> expected = {
        {0, 2, 0, -1}, {0, 1, 0, -1}, {1, 4, 2, -1}, {1, 3, 1, -1}, {1, 2, 0, 2}, {2, 4, 2, -1}, {2, 3, 1, -1},
    };
    EXPECT_EQ(EdgesOf(mesh), expected);
    mesh.RebuildEdgeList();
    EXPECT_EQ(EdgesOf(mesh), expected) << "a rebuild replaces the list";
}

TEST_F(KMesh3DTest, TheEdgeListAgreesWithTheScanOnRandomFacesOfEveryShape)
{
    // The fixed seed gives the same faces on each run, so a failing round can be repeated.
    std::mt19937 random(43);
    for (int round = 0; round < 40; ++round) {
        K_Mesh3D mesh;
        // One point is enough, because edges are built from the indices alone and the faces below
        // need not name real points.
        test::AddPoints(mesh, {{0, 0, 0}});
        // Runs from 3 to 11, so corners lie between -1 and at most 9. With 60 faces over so few
        // indices, shared, repeated and zero-length edges turn up often.
        const int32_t spread = 3 + round % 9;
        for (int f = 0; f < 60; ++f) {
            K_Face3D* face = new K_Face3D;
            face->numP = static_cast<int32_t>(random() % 6);  // 0 to 2 corners are skipped
            for (int32_t k = 0; k < 4; ++k)
                face->SetPointIndex(k, static_cast<int32_t>(random() % spread) - 1);
            mesh.AppendFace(face);
        }
        // Corners past the four slots do not exist: the scan reads only four.
        for (int32_t j = 0; j < mesh.CountFaces(); ++j)
            mesh.Face(j)->numP = std::min(mesh.Face(j)->numP, 4);
        mesh.RebuildEdgeList();
        ASSERT_EQ(EdgesOf(mesh), EdgesByScan(mesh)) << "round " << round;
    }
}

TEST_F(KMesh3DTest, ScaleToRadiusCentresTheModelAndLeavesCoincidentPointsAlone)
{
    K_Mesh3D mesh;
    // The centre is (2, 1, 0) and the widest half-extent is 2, so the offsets are halved. The
    // radius is measured along the widest axis, not to the farthest point, which ends up about
    // 1.118 from the centre.
    test::AddPoints(mesh, {{0, 0, 0}, {4, 2, 0}});
    mesh.ScaleToRadius(1);
    ExpectVector(mesh.Point(0), QV_Vector3(-1, -0.5f, 0));
    ExpectVector(mesh.Point(1), QV_Vector3(1, 0.5f, 0));

    K_Mesh3D same;
    // Floats near 5 are about 4.8e-7 apart, so 5.0000001f is stored as 5 and the two points are
    // equal. Their extent is zero, and there is no scale that would bring it to 2.
    test::AddPoints(same, {{3, 4, 5}, {3, 4, 5.0000001f}});
    same.ScaleToRadius(2);
    ExpectVector(same.Point(0), QV_Vector3(3, 4, 5));
    ExpectVector(same.Point(1), QV_Vector3(3, 4, 5.0000001f));
    K_Mesh3D none;
    none.ScaleToRadius(1);
    EXPECT_EQ(none.CountPoints(), 0);
}

TEST_F(KMesh3DTest, ANewMaterialCopiesMaterialZeroAndBecomesTheOneNewFacesUse)
{
    K_Mesh3D mesh;
    mesh.SetDefaultColor(rgb_color{10, 20, 30, 40});
    mesh.SetDefaultEdgeColor(rgb_color{50, 60, 70, 80});
    mesh.SetDefaultEdgeWidth(0.125f);
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.CountFaces(), 0) << "no points, no face";
    test::AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.AddFace(0, 1, 2);
    EXPECT_EQ(mesh.Face(0)->matID, -1);

    // Without a name the material is called after its own index: "1" here and "3" for the unnamed
    // one further down.
    K_Material3D* made = mesh.CreateNewMaterial(nullptr);
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_EQ(mesh.Material(1), made);
    EXPECT_EQ(made->name, "1");
    ExpectColor(made->color, rgb_color{10, 20, 30, 40});
    ExpectColor(made->edgeColor, rgb_color{50, 60, 70, 80});
    EXPECT_FLOAT_EQ(made->edgeWidth, 0.125f);
    EXPECT_EQ(mesh.fCurMaterial, 1);
    // Corners outside the list are pulled to its nearest end: with three points, -4 becomes 0 and
    // 99 becomes 2.
    mesh.AddFace(-4, 1, 99);
    // A fourth corner makes a quad, and its 7 is pulled to 2 in the same way. Repeated corners are
    // accepted.
    mesh.AddFace(2, 2, 1, 7);
    ASSERT_EQ(mesh.CountFaces(), 3);
    EXPECT_EQ(test::Points(*mesh.Face(1)), (std::array<int32_t, 4>{0, 1, 2, -1}));
    EXPECT_EQ(mesh.Face(1)->numP, 3);
    EXPECT_EQ(mesh.Face(1)->matID, 1);
    EXPECT_EQ(test::Points(*mesh.Face(2)), (std::array<int32_t, 4>{2, 2, 1, 2}));
    EXPECT_EQ(mesh.Face(2)->numP, 4);
    EXPECT_EQ(test::Normals(*mesh.Face(2)), (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(mesh.CreateNewMaterial("Skin")->name, "Skin");
    EXPECT_EQ(mesh.CreateNewMaterial(nullptr)->name, "3");
    mesh.SetCurMaterial(0);
    EXPECT_EQ(mesh.fCurMaterial, 0);
    // The four materials have indices 0 to 3, so 4 is ignored and the current material stays 0.
    mesh.SetCurMaterial(4);
    EXPECT_EQ(mesh.fCurMaterial, 0);
}

// Scripts hold only materials that some mesh owns; taking the pointer would give it two owners
// and a double delete when both meshes go.
TEST_F(KMesh3DTest, AddMaterialAppendsACopyOfTheSettingsThatOutlivesItsSource)
{
    // Declared outside the block so that it outlives both the source material and the mesh that
    // owns it.
    K_Mesh3D other;
    {
        K_Mesh3D mesh;
        K_Material3D* source = mesh.CreateNewMaterial("skin");
        source->selected = true;
        source->color = rgb_color{1, 2, 3, 4};
        source->drawEdges = false;
        source->edgeColor = rgb_color{5, 6, 7, 8};
        source->edgeWidth = 0.3f;
        source->texturePath = "/pictures/skin.png";
        source->opacityPath = "/pictures/skin_alpha.png";
        // The source gets real pixels, so the check that the copies have none means something.
        ASSERT_EQ(source->textureImage.Allocate(2, 2, 32), 0);

        mesh.AddMaterial(source);
        other.AddMaterial(source);
        // Adding null is ignored, which is why this mesh ends up with two materials and not three.
        other.AddMaterial(nullptr);
        ASSERT_EQ(mesh.CountMaterials(), 3);
        ASSERT_EQ(other.CountMaterials(), 2);
        EXPECT_NE(mesh.Material(2), source);
        EXPECT_EQ(source->textureImage.Width(), 2) << "the source keeps its pixels";
        for (const K_Material3D* copy : {mesh.Material(2), other.Material(1)}) {
            EXPECT_EQ(copy->name, "skin");
            EXPECT_TRUE(copy->selected);
            ExpectColor(copy->color, rgb_color{1, 2, 3, 4});
            EXPECT_FALSE(copy->drawEdges);
            ExpectColor(copy->edgeColor, rgb_color{5, 6, 7, 8});
            EXPECT_FLOAT_EQ(copy->edgeWidth, 0.3f);
            EXPECT_EQ(copy->texturePath, "/pictures/skin.png");
            EXPECT_EQ(copy->opacityPath, "/pictures/skin_alpha.png");
            EXPECT_LE(copy->textureImage.Width(), 0) << "loaded again from the copy's own paths";
        }
        // Renaming the copy must not reach the source, which shows that the two do not share their
        // name.
        mesh.Material(2)->name.Set("changed");
        EXPECT_EQ(source->name, "skin");
    }
    // The first mesh and its source material are gone by now, so the name read here can only be
    // the copy's own.
    EXPECT_EQ(other.Material(1)->name, "skin");
    EXPECT_EQ(other.CurMaterial(), -1) << "adding makes no material current";
}
