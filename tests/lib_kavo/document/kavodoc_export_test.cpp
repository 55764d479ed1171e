// The document's scene export: the POV-Ray preamble with camera and light, and every layer's part.
#include "lib_kavo/document/kavodoc.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Exports small documents to a string with KavoDoc::ExportScene and checks the text, where mode 1
// gives OBJ, mode 2 gives POV-Ray and mode 3 writes nothing. Fixed passages are compared letter by
// letter. For computed values, LineStarting picks a line out of the text and ExpectNumbers
// compares its numbers within a tolerance, so the checks do not hang on the last printed digit.
constexpr float kQuarter = 1.5707964f;

std::string Scene(KavoDoc& doc, int32_t mode)
{
    return test::WrittenText([&](QV_IoStream& stream) { doc.ExportScene(stream, mode); });
}

// The numbers of a line such as "look_at <1, 2, 3>" or "angle 107.6".
std::vector<float> Numbers(const std::string& line)
{
    std::vector<float> values;
    const char* at = line.c_str();
    while (*at) {
        char* end = nullptr;
        const float value = std::strtof(at, &end);
        // strtof also skips blanks and accepts words such as "inf", so a value counts only if it
        // starts right here with a digit or a minus sign.
        if (end != at && (std::isdigit(static_cast<unsigned char>(*at)) || *at == '-')) {
            values.push_back(value);
            at = end;
        } else {
            ++at;
        }
    }
    return values;
}

// Gives the first match, or an empty string, which then fails in ExpectNumbers because no numbers
// are found. Camera lines are indented in the export, so this relies on test::Lines dropping the
// indent.
std::string LineStarting(const std::string& text, const std::string& prefix)
{
    for (const std::string& line : test::Lines(text)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    }
    return "";
}

void ExpectNumbers(const std::string& line, std::vector<float> expected, float tolerance = 1e-4f)
{
    const std::vector<float> values = Numbers(line);
    ASSERT_EQ(values.size(), expected.size()) << line;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], tolerance) << line;
}

Mesh3DLayer* Triangle(const char* name)
{
    auto* layer = new Mesh3DLayer;
    layer->SetName(name);
    test::AddPoints(layer->fMesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    layer->fMesh.AddNormal(QV_Vector3(0, 0, 1));
    layer->fMesh.AppendFace(test::FaceOf({0, 1, 2}));
    // The mesh has a single normal, so these corners refer to index 0 too. OBJ counts from 1,
    // hence the "//1" on each corner in the face line.
    layer->fMesh.Face(0)->n2 = layer->fMesh.Face(0)->n3 = 0;
    return layer;
}

} // namespace

TEST(KavoDocExportTest, ThePovRayPreambleFramesTheDocumentsCamera)
{
    KavoDoc doc;
    doc.SetShape(872, 486);
    doc.SetBackCol({255, 51, 0, 255});
    const std::string pov = Scene(doc, 2);
    // The first size is half the document's, 436 by 243, and the second the full one. Colours are
    // divided by 255, so 51 becomes 0.2.
    const std::string head =
        "// -w436 -h243\n"
        "// -w872 -h486 +a0.3\n"
        "\n"
        "global_settings {\n\tcharset ascii\n\tambient_light rgb <3, 3, 3>\n}\n\n"
        "background { color <1, 0.2, 0> }\n\n"
        "camera {\n\tlocation <0, 0, 1.7321>\n";
    EXPECT_EQ(pov.substr(0, head.size()), head);
    const float aspect = 872.0f / 486.0f;
    // The camera looks at a point 5 units ahead of it along -z, at 1.7321 - 5 = -3.2679.
    ExpectNumbers(LineStarting(pov, "look_at"), {0, 0, 1.7321f - 5});
    ExpectNumbers(LineStarting(pov, "right"), {-aspect, 0, 0});
    // The angle is the 60 degree field of view times the aspect of 1.794, about 107.65.
    ExpectNumbers(LineStarting(pov, "angle"), {60 * aspect});
    const std::string tail = "\tcolor rgb <1, 1, 1>\n\tparallel\n\tpoint_at <0, 0, 0>\n}\n\n\n";
    ASSERT_GE(pov.size(), tail.size());
    EXPECT_EQ(pov.substr(pov.size() - tail.size()), tail) << "no layers follow";
    EXPECT_EQ(Scene(doc, 1), "") << "OBJ writes nothing of the document's own";
}

TEST(KavoDocExportTest, TheCameraLooksAndTheLightShinesAlongPanAndTilt)
{
    struct Case {
        float pan, tilt;
        QV_Vector3 look, light;
    };
    // At rest the light's direction is (-1, 1, 2) scaled to length 1 by this factor. A quarter
    // tilt turns it to (-1, -2, 1) and a quarter pan to (2, 1, 1), so it moves with the camera.
    const float s = 1.0f / std::sqrt(6.0f);
    const Case cases[] = {
        {0, 0, {0, 0, -5}, {-s, s, 2 * s}},
        {0, kQuarter, {0, 5, 0}, {-s, -2 * s, s}},
        {kQuarter, 0, {-5, 0, 0}, {2 * s, s, s}},
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        doc.fCameraTrack.SetValue(0, QV_Vector3(1, 2, 3));
        doc.fCameraPanTilt.SetValue(0, QV_Vector2(c.tilt, c.pan));
        const std::string pov = Scene(doc, 2);
        SCOPED_TRACE(pov);
        ExpectNumbers(LineStarting(pov, "location"), {1, 2, 3});
        ExpectNumbers(LineStarting(pov, "look_at"), {1 + c.look.x, 2 + c.look.y, 3 + c.look.z});
        std::vector<std::string> lines = test::Lines(pov);
        // The light's position has no keyword of its own and is found as the line after the
        // opening one; the loop stops one short so that this line exists.
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] == "light_source {")
                ExpectNumbers(lines[i + 1], {c.light.x, c.light.y, c.light.z});
        }
    }
}

TEST(KavoDocExportTest, TheCameraAngleKeepsTheFieldOfViewWithinItsLimits)
{
    const float aspect = 872.0f / 486.0f;
    // The limit applies before the aspect: 60 / 0.001 is held at 160, and times 1.794 that gives
    // about 287, which is not limited again.
    EXPECT_NEAR(KavoDoc::PovCameraAngle(0.001f, aspect), 160.0f * aspect, 1e-3f);
    EXPECT_NEAR(KavoDoc::PovCameraAngle(1.0f, 1.0f), 60.0f, 1e-4f);
    EXPECT_NEAR(KavoDoc::PovCameraAngle(1000.0f, 1.0f), 0.25f, 1e-4f);
    EXPECT_NEAR(KavoDoc::PovCameraAngle(0.0f, 1.0f), 160.0f, 1e-3f) << "no zoom at all";
    EXPECT_NEAR(KavoDoc::PovCameraAngle(-1.0f, 1.0f), 0.25f, 1e-4f);

    KavoDoc doc;
    doc.fCameraZoom.SetValue(0, 0.001f);
    ExpectNumbers(LineStarting(Scene(doc, 2), "angle"), {160.0f * aspect}, 1e-3f);
}

TEST(KavoDocExportTest, EveryLayerAtAnyDepthWritesItsPartWithOneSharedRecord)
{
    KavoDoc doc;
    doc.AddLayer(Triangle("outer"));
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    group->AddLayer(Triangle("inner"));

    const std::string obj = Scene(doc, 1);
    EXPECT_LT(obj.find("g outer"), obj.find("g inner"));
    EXPECT_TRUE(test::HasLine(obj, "f 1//1 2//1 3//1")) << obj;
    // OBJ indices run through the whole file. The outer triangle uses points 1 to 3 and normal 1,
    // so the inner one starts at point 4 and normal 2.
    EXPECT_TRUE(test::HasLine(obj, "f 4//2 5//2 6//2")) << "the inner layer's indices follow on";

    const std::string pov = Scene(doc, 2);
    EXPECT_LT(pov.find("light_source"), pov.find("mesh2 {"));
    // The second search starts one character past the first match, so it can only find another
    // model.
    EXPECT_NE(pov.find("mesh2 {", pov.find("mesh2 {") + 1), std::string::npos) << "both models";
    EXPECT_EQ(Scene(doc, 3), "") << "no scene kind";
}
