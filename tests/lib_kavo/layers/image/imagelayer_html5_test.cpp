// The image layer in HTML5 exports: the Dojo image lines with the layer's transform, and the
// PNG file beside the exported script.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layers/image/imagelayer_view_fixture.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

// Every export in these tests reads its settings from fValues. The defaults set here name group g2
// and cover frames 1 to 2, and single tests overwrite entries before calling Exported again, so a
// change stays in force for the rest of that test.
class ImageHtml5Test : public test::ImageViewTest {
protected:
    ImageHtml5Test()
    {
        fValues.Set("currentGroup", "g2");
        fValues.Set("docWidth", test::kDocWidth);
        fValues.Set("docHeight", test::kDocHeight);
        fValues.Set("startFrame", 1);
        fValues.Set("endFrame", 2);
    }

    // Collects the text the layer writes to a stream in memory. Kind 3 is the default because it
    // is the one kind for which a still picture writes anything.
    std::string Exported(ImageLayer* layer, int32_t kind = 3)
    {
        return test::WrittenText([&](QV_IoStream& stream) { layer->ExportHTML5(stream, kind, &fValues); }, 1);
    }

    QV_Message fValues;
};

} // namespace

TEST_F(ImageHtml5Test, AStillPictureIsAnImageWithItsTransformAndItsCentring)
{
    // At 50 pixels to the unit, the 50 x 25 picture becomes 1.0 by 0.5 units, which gives the
    // width and height in the first line and the halves 0.5 and 0.25 in the centring matrix.
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 25, ColorOf(255, 0, 0)));
    const std::string name = "img" + std::to_string(fDoc.LayerAbsoluteID(layer));
    // The origin must show up twice in the transform: as the first translate, and negated as the
    // last, so that turn and scale happen about it.
    layer->SetOrigin(QV_Vector2(0.25f, -0.5f));
    layer->fTranslation.SetValue(0, QV_Vector3(1.0f, 2.0f, 0.0f));
    layer->fRotationZ.SetValue(0, 0.5f);
    layer->fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));

    const std::string expected =
        "\t" + name + " = g2.createImage({src:\"Images/" + name + ".png\", width:1.000000, height:0.500000, x:0, y:0});\n"
        "\t" + name + "_xform = dojox.gfx.matrix.multiply(dojox.gfx.matrix.translate(0.250000, -0.500000), "
        "dojox.gfx.matrix.translate(1.000000, 2.000000), dojox.gfx.matrix.rotateAt(0.500000, 0, 0), "
        "dojox.gfx.matrix.scale(2.000000, 3.000000), dojox.gfx.matrix.translate(-0.250000, 0.500000));\n"
        "\t" + name + ".applyTransform(" + name + "_xform);\n"
        "\t" + name + "_center = dojox.gfx.matrix.multiply(dojox.gfx.matrix.scale(1, -1), "
        "dojox.gfx.matrix.translate(-0.500000, -0.250000));\n"
        "\t" + name + ".applyTransform(" + name + "_center);\n"
        "\n";
    EXPECT_EQ(Exported(layer), expected);

    // A keyed transform adds the rows of every frame from the start to the end frame.
    layer->fTranslation.SetValue(2, QV_Vector3(3.0f, 2.0f, 0.0f));
    // With keys x = 1 at frame 0 and x = 3 at frame 2, frames 0 and 1 give x = 1 and x = 2, the
    // first numbers of the two rows below.
    fValues.Set("startFrame", 0);
    fValues.Set("endFrame", 1);
    const std::string keyed = Exported(layer);
    // Each row holds the translation's x and y, the turn, the scale's x and y, then the origin's x
    // and y.
    const std::string rows = "\telements.push([" + name + ", ["
        "[1.000000, 2.000000, 0.500000, 2.000000, 3.000000, 0.250000, -0.500000], "
        "[2.000000, 2.000000, 0.500000, 2.000000, 3.000000, 0.250000, -0.500000]], " + name + "_center]);\n\n";
    // The sizes are unsigned, so a shorter text would wrap the subtraction below and make substr
    // throw.
    ASSERT_GE(keyed.size(), rows.size());
    EXPECT_EQ(keyed.substr(keyed.size() - rows.size()), rows);
    EXPECT_EQ(keyed.find("translate(1.000000, 2.000000)") != std::string::npos, true) << "values at the start frame";
}

TEST_F(ImageHtml5Test, OnlyStillPicturesInExportKindThreeWriteAndOddGroupNamesAreNotCopied)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    for (int32_t kind : {0, 1, 2, 4})
        EXPECT_EQ(Exported(layer, kind), "") << kind;

    const std::string moviePath = fFolder.Join("clip.avi");
    ASSERT_TRUE(test::WriteNumberedAvi(moviePath, 3, 24));
    ImageLayer* movie = AddImage(moviePath);
    EXPECT_EQ(Exported(movie), "");

    // An empty name, one that would close the call early and one holding a quote must each be
    // replaced by topGroup, not written into the script.
    for (const char* group : {"", "g1); alert(1", "x\"y"}) {
        fValues.Set("currentGroup", group);
        const std::string text = Exported(layer);
        EXPECT_NE(text.find(" = topGroup.createImage({"), std::string::npos) << group;
    }
    // Without a document the name has no number.
    ImageLayer loose;
    // With position 0, rfind can match only at the very start, so the result 0 means the text
    // begins with "img = ".
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { loose.ExportHTML5(stream, 3, &fValues); }).rfind("img = ", 0),
              0u);
}

TEST_F(ImageHtml5Test, ExportingToAFileSavesThePictureAsPngInTheImagesFolderBesideIt)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 25, ColorOf(255, 0, 0)));
    const std::string name = "img" + std::to_string(fDoc.LayerAbsoluteID(layer));
    const std::string script = fFolder.Join("scene.js");
    {
        // The inner scope ends the stream's life before the script is read back below.
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(script.c_str(), false), 0);
        layer->ExportHTML5(stream, 3, &fValues);
    }
    QV_BaseImage saved;
    // The picture is looked for under the script's own folder, with the same name the script gives
    // it.
    ASSERT_EQ(LoadImageFile(fFolder.Join("Images/" + name + ".png").c_str(), saved, 0, true), 0);
    EXPECT_EQ(saved.Width(), 50);
    EXPECT_EQ(saved.Height(), 25);
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The source is relative with '/': a backslash would start an escape inside the string.
    EXPECT_NE(text.str().find("src:\"Images/" + name + ".png\""), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find('\\'), std::string::npos);
}
