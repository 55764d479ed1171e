// A whole drawing as illustration programs export it, imported into one new layer.
#include <algorithm>
#include <string>
#include <vector>

#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/import/svgimport_fixtures.h"

namespace {

// Groups with transforms, entity styles, a defs block and twenty paths of lines, curves and arcs.
std::string ExportedDrawing()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- Generator: an illustration program -->\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [\n"
        "\t<!ENTITY st0 \"fill:#F7931E;stroke:#000000;stroke-width:2;\">\n"
        "\t<!ENTITY st1 \"fill:none;stroke:#29ABE2;stroke-width:3;\">\n"
        "]>\n"
        "<svg version=\"1.1\" id=\"Layer_1\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" y=\"0px\" width=\"200px\" height=\"100px\" "
        "viewBox=\"0 0 200 100\" xml:space=\"preserve\">\n"
        "<defs><linearGradient id=\"g1\"><stop offset=\"0\" style=\"stop-color:#fff\"/></linearGradient>"
        "<path d=\"M 0 0 L 900 900\"/></defs>\n"
        "<g transform=\"translate(10, 10)\">\n";
    // Twenty paths give five inner groups of four: i % 4 == 0 opens a group and i % 4 == 3 closes
    // it. The count must stay a multiple of four, or the last group is left open and the text is
    // no longer well-formed XML.
    for (int i = 0; i < 20; ++i) {
        const std::string x = std::to_string(i * 9);
        const char* style = i % 2 ? "&st0;" : "&st1;";
        if (i % 4 == 0)
            text += "\t<g transform=\"scale(1, 0.5)\">\n";
        // One closed subpath per path, so paths and curves can be counted alike. From (x,10) the c
        // runs to (x+7,10), the arc comes back to (x,10), S drops to (x,40), l reaches (x+4,80), q
        // ends at (x+7,80) and z closes.
        text += "\t<path style=\"" + std::string(style) + "\" d=\"M" + x + ",10 c2,-5 5,-5 7,0 a3.5,3.5 0 0 1 -7,0 "
                "S" + x + ",30 " + x + ",40 l4,40 q2,2 3,0 z\"/>\n";
        if (i % 4 == 3)
            text += "\t</g>\n";
    }
    return text + "</g>\n</svg>\n";
}

} // namespace

class SvgDrawingImport : public test::SvgImportTest {};

TEST_F(SvgDrawingImport, AnExportedDrawingBecomesOneCurrentLayerNamedAfterItsFile)
{
    K_Mesh* mesh = Import(ExportedDrawing(), "poster.svg");
    ASSERT_NE(mesh, nullptr) << fResult;
    EXPECT_EQ(doc.CountLayers(), 1);
    EXPECT_STREQ(doc.fSelLayer->Name(), "poster.svg");
    EXPECT_EQ(mesh->GetNumShapes(), 20);
    // The path inside defs would be the twenty-first curve.
    EXPECT_EQ(mesh->GetNumCurves(), 20) << "nothing from defs";
    const std::vector<test::ShapeSeen> shapes = test::Shapes(*mesh);
    // Path 0 is even and takes st1, a stroke without fill; path 1 is odd and takes st0.
    EXPECT_EQ(shapes[0].lineColor, 0x29ABE2FFu);
    EXPECT_FALSE(shapes[0].fill);
    // Widths are stored as a fraction of the 480 pixel frame height. This path stands inside
    // scale(1, 0.5), yet its width stays 3.
    EXPECT_FLOAT_EQ(shapes[0].lineWidth, 3.0f / 480);
    EXPECT_EQ(shapes[1].fillColor, 0xF7931EFFu);
    EXPECT_TRUE(shapes[1].fill);
    float top = -1e9f, bottom = 1e9f;
    for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
        top = std::max(top, mesh->GetPoint(i)->fPos.y);
        bottom = std::min(bottom, mesh->GetPoint(i)->fPos.y);
    }
    // Mesh y points up. The paths start at y 10, halved to 5 by their group, so without the outer
    // translation the top would be at -5 or higher.
    EXPECT_LT(top, -10.0f + 1e-3f) << "the outer group moved everything down by 10";
    const float artworkHeight = top - bottom;

    // Set after the first import, which has to stay unfitted to supply artworkHeight. TearDown
    // puts the old value back.
    KavoGlobals::AutoScaleVectorImport = true;
    K_Mesh* fitted = Import(ExportedDrawing(), "poster.svg");
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(doc.CountLayers(), 2);
    float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
    for (int32_t i = 0; i < fitted->GetNumPoints(); ++i) {
        const QV_Vector2 p = fitted->GetPoint(i)->fPos;
        low[0] = std::min(low[0], p.x), low[1] = std::min(low[1], p.y);
        high[0] = std::max(high[0], p.x), high[1] = std::max(high[1], p.y);
    }
    // The longer side, here the width, becomes 2 units, and the box is centred on the origin.
    EXPECT_NEAR(std::max(high[0] - low[0], high[1] - low[1]), 2.0f, 1e-4f);
    EXPECT_NEAR(low[0] + high[0], 0.0f, 1e-4f);
    EXPECT_NEAR(low[1] + high[1], 0.0f, 1e-4f);
    // The unfitted width 3 / 480 is rescaled by frame height over artwork height, which leaves 3 /
    // artworkHeight.
    EXPECT_NEAR(fitted->GetShape(0)->fMyStyle.fLineWidth, 3.0f / 480 * 480 / artworkHeight, 1e-6f);
}
