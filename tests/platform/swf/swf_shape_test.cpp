// SWF shapes: records, styles and bounds as a parser reads them back; gradient and bitmap fills.
#include "platform/swf/swf.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/swf_fixtures.h"
#include "tests/support/test_files.h"

#include <cmath>
#include <cstdlib>

namespace {

using test::SwfDump;

// The tests build shapes through the C interface, save them in a movie and compare the parsed
// records with values worked out by hand. Lengths go in as pixels and come back as twips, 20 to a
// pixel. Most checks go through Parse; the bitmap test makes its own movie because it needs two
// shapes in one file.
class SwfShapeTest : public ::testing::Test {
protected:
    // Skipping here stops a test before its body, so Parse is not reached without the interpreter.
    void SetUp() override
    {
        if (!test::SystemPythonPresent())
            GTEST_SKIP() << "no " << test::kSystemPython;
    }

    // Saves a movie holding the shape and parses it.
    SwfDump Parse(SWFShape shape, const char* name)
    {
        // The movie lives just for this call, while the shape stays with the caller, who may go on
        // using it after the parse.
        test::SwfMoviePtr movie(newSWFMovie());
        SWFMovie_add(movie.get(), shape);
        SWFMovie_nextFrame(movie.get());
        SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join(name));
        // A fatal ASSERT cannot be used in a function that returns a value, so this is an EXPECT
        // and each caller asserts dump.Ok() itself before reading any records.
        EXPECT_TRUE(dump.AllTagsDecoded());
        return dump;
    }

    test::TempFolder fFolder { "swf_shape" };
};

// Follows one path through the encoder, with each expected number derived from the calls. The path
// has a horizontal, a vertical and a slanted line and a curve, so it meets each edge form once.
TEST_F(SwfShapeTest, SolidFillLineAndPathDecodeExactly)
{
    test::SwfShapePtr shape(newSWFShape());
    test::SwfFillPtr fill(SWFShape_addSolidFill(shape.get(), 255, 128, 0, 200));
    SWFShape_setRightFill(shape.get(), fill.get());
    SWFShape_setLine(shape.get(), 4, 0, 0, 255, 128);
    SWFShape_movePenTo(shape.get(), 10, 20);
    SWFShape_drawLineTo(shape.get(), 110, 20);
    SWFShape_drawLineTo(shape.get(), 110, 70.5f);
    // Both points are absolute, while the file stores the control point relative to the pen and
    // the anchor relative to the control point. From (110, 70.5) the control point is (-50, 49.5)
    // px away, stored as (-1000, 990), and the anchor is a further (-50, -100) px, stored as
    // (-1000, -2000).
    SWFShape_drawCurveTo(shape.get(), 60, 120, 10, 20);
    SWFShape_drawLineTo(shape.get(), 0.5f, 5);
    SWFShape_end(shape.get());
    // Drawing after the end changes nothing.
    SWFShape_drawLineTo(shape.get(), 500, 500);
    SwfDump dump = Parse(shape.get(), "solid.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    ASSERT_EQ(dump.Tags("DefineShape3").size(), 1u);
    std::string s = dump.Tags("DefineShape3")[0] + ".Shapes";
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyleCount"), 1);
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyles[0].FillStyleType"), 0);
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyles[0].Color[0]"), 255);
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyles[0].Color[1]"), 128);
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyles[0].Color[2]"), 0);
    EXPECT_EQ(dump.Int(s + ".FillStyles.FillStyles[0].Color[3]"), 200);
    EXPECT_EQ(dump.Int(s + ".LineStyles.LineStyleCount"), 1);
    // The width of 4 px is stored as 80 twips.
    EXPECT_EQ(dump.Int(s + ".LineStyles.LineStyles[0].Width"), 80);
    EXPECT_EQ(dump.Int(s + ".LineStyles.LineStyles[0].Color[2]"), 255);
    EXPECT_EQ(dump.Int(s + ".LineStyles.LineStyles[0].Color[3]"), 128);
    // With a single style the highest index is 1, which fits in one bit; index 0 means no style.
    EXPECT_EQ(dump.Int(s + ".NumFillBits"), 1);
    EXPECT_EQ(dump.Int(s + ".NumlineBits"), 1);

    // Every record after the last is the end record, else the tag would not decode to its length.
    std::string r = s + ".ShapeRecords";
    // One style change and four edges. The line drawn after the end would have made a sixth
    // record.
    ASSERT_EQ(dump.Count(r), 5);
    EXPECT_EQ(dump.Get(r + "[0].name"), "StyleChangeRecord");
    EXPECT_EQ(dump.Int(r + "[0].StateMoveTo"), 1);
    // The move is (200, 400) twips. The larger value needs 9 bits, and the sign adds one.
    EXPECT_EQ(dump.Int(r + "[0].MoveBits"), 10);
    EXPECT_EQ(dump.Int(r + "[0].MoveDeltaX"), 200);
    EXPECT_EQ(dump.Int(r + "[0].MoveDeltaY"), 400);
    EXPECT_EQ(dump.Int(r + "[0].StateFillStyle0"), 0);
    EXPECT_EQ(dump.Int(r + "[0].StateFillStyle1"), 1);
    EXPECT_EQ(dump.Int(r + "[0].FillStyle1"), 1);
    EXPECT_EQ(dump.Int(r + "[0].StateLineStyle"), 1);
    EXPECT_EQ(dump.Int(r + "[0].LineStyle"), 1);

    // Expected form of one edge record. A value of -1 in general or vertical means the flag is not
    // checked, because that kind of record does not carry it: curves have neither flag, and a
    // general line has no vertical flag. The file stores numBits as two less than the real width,
    // so a delta of 2000, which takes 11 bits and a sign, gives 12 - 2 = 10.
    struct Edge {
        const char* name;
        int numBits;
        int general;
        int vertical;
        std::vector<std::pair<const char*, int>> values;
    } edges[] = {
        { "StraightEdgeRecord", 10, 0, 0, { { "DeltaX", 2000 } } },
        { "StraightEdgeRecord", 9, 0, 1, { { "DeltaY", 1010 } } },
        { "CurvedEdgeRecord", 10, -1, -1,
          { { "ControlDeltaX", -1000 }, { "ControlDeltaY", 990 }, { "AnchorDeltaX", -1000 }, { "AnchorDeltaY", -2000 } } },
        { "StraightEdgeRecord", 8, 1, -1, { { "DeltaX", -190 }, { "DeltaY", -300 } } },
    };
    // Record 0 is the style change, so edge i is found at index i + 1.
    for (int i = 0; i < 4; i++) {
        std::string record = r + "[" + std::to_string(i + 1) + "]";
        SCOPED_TRACE(record);
        EXPECT_EQ(dump.Get(record + ".name"), edges[i].name);
        EXPECT_EQ(dump.Int(record + ".NumBits"), edges[i].numBits);
        if (edges[i].general >= 0) {
            EXPECT_EQ(dump.Int(record + ".GeneralLineFlag"), edges[i].general);
        }
        if (edges[i].vertical >= 0) {
            EXPECT_EQ(dump.Int(record + ".VertLineFlag"), edges[i].vertical);
        }
        for (const auto& value : edges[i].values)
            EXPECT_EQ(dump.Int(record + "." + value.first), value.second) << value.first;
    }

    // Edges span x 10..110 px and y 5 px up to the curve's lowest point (86.885 px); the
    // 4-pixel line adds 2 pixels on every side.
    std::string bounds = dump.Tags("DefineShape3")[0] + ".ShapeBounds";
    // The leftmost point is the last one, at 0.5 px or 10 twips. Half of the 80-twip line, 40, is
    // added outside it.
    EXPECT_EQ(dump.Int(bounds + ".Xmin"), 10 - 40);
    EXPECT_EQ(dump.Int(bounds + ".Xmax"), 2200 + 40);
    EXPECT_EQ(dump.Int(bounds + ".Ymin"), 100 - 40);
    // The curve's control point lies at 2400 twips, but the curve itself turns back earlier, at
    // 1410 + 990 * 990 / 2990 = 1737.8. The bounds must follow the curve and not its control
    // point.
    EXPECT_EQ(dump.Int(bounds + ".Ymax"), 1738 + 40);
}

// Two fills share one gradient but have their own placement, which shows that turning, scaling or
// moving one does not touch the other.
TEST_F(SwfShapeTest, GradientFillsCarryTheirEntriesAndPlacement)
{
    test::SwfShapePtr shape(newSWFShape());
    test::SwfGradientPtr gradient(newSWFGradient());
    SWFGradient_addEntry(gradient.get(), 0, 255, 0, 0, 255);
    SWFGradient_addEntry(gradient.get(), 1, 0, 0, 255, 100);
    // Added last on purpose: the saved records must be in order of position, not in order of the
    // calls.
    SWFGradient_addEntry(gradient.get(), 0.5f, 0, 255, 0, 255);
    test::SwfFillPtr linear(SWFShape_addGradientFill(shape.get(), gradient.get(), 0x10));
    SWFFill_rotate(linear.get(), 90);
    SWFFill_scaleXY(linear.get(), 0.5f, 0.25f);
    SWFFill_move(linear.get(), 100, 50);
    test::SwfFillPtr radial(SWFShape_addGradientFill(shape.get(), gradient.get(), 0x12));
    SWFFill_rotate(radial.get(), -30);
    // Turns add up, so the fill ends at -45 degrees.
    SWFFill_rotate(radial.get(), -15);
    SWFFill_scaleXY(radial.get(), 2, 2);
    SWFFill_moveTo(radial.get(), 30, 30);
    // An absolute move replaces the one before it. The result is (-5, 7.5) px, or (-100, 150)
    // twips, with nothing left of (30, 30).
    SWFFill_moveTo(radial.get(), -5, 7.5f);
    // The two refused calls must not leave a style behind either, since the style count is
    // expected to be 2 below.
    EXPECT_EQ(SWFShape_addGradientFill(shape.get(), gradient.get(), 0x13), nullptr);
    EXPECT_EQ(SWFShape_addGradientFill(shape.get(), nullptr, 0x10), nullptr);
    SWFShape_setRightFill(shape.get(), radial.get());
    SWFShape_drawLineTo(shape.get(), 10, 10);
    SwfDump dump = Parse(shape.get(), "gradients.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    std::string fills = dump.Tags("DefineShape3")[0] + ".Shapes.FillStyles";
    ASSERT_EQ(dump.Int(fills + ".FillStyleCount"), 2);
    EXPECT_EQ(dump.Int(fills + ".FillStyles[0].FillStyleType"), 0x10);
    EXPECT_EQ(dump.Int(fills + ".FillStyles[1].FillStyleType"), 0x12);
    // Style indexes start at 1 and follow the order of adding, so the radial fill is number 2. The
    // linear fill is stored as well, although no edge uses it.
    EXPECT_EQ(dump.Int(dump.Tags("DefineShape3")[0] + ".Shapes.ShapeRecords[0].FillStyle1"), 2);
    // The gradient entries in sorted order. Position 0.5 falls on 127.5 of 255 and is stored as
    // 128.
    struct Stop {
        int ratio, r, g, b, a;
    } stops[] = { { 0, 255, 0, 0, 255 }, { 128, 0, 255, 0, 255 }, { 255, 0, 0, 255, 100 } };
    for (int f = 0; f < 2; f++) {
        std::string gradientRecords = fills + ".FillStyles[" + std::to_string(f) + "].Gradient";
        ASSERT_EQ(dump.Int(gradientRecords + ".NumGradients"), 3);
        for (int i = 0; i < 3; i++) {
            std::string record = gradientRecords + ".GradientRecords[" + std::to_string(i) + "]";
            EXPECT_EQ(dump.Int(record + ".Ratio"), stops[i].ratio) << record;
            EXPECT_EQ(dump.Int(record + ".Color[0]"), stops[i].r) << record;
            EXPECT_EQ(dump.Int(record + ".Color[1]"), stops[i].g) << record;
            EXPECT_EQ(dump.Int(record + ".Color[2]"), stops[i].b) << record;
            EXPECT_EQ(dump.Int(record + ".Color[3]"), stops[i].a) << record;
        }
    }
    // Turned a quarter counter-clockwise: the gradient's x axis points up the screen.
    std::string m = fills + ".FillStyles[0].GradientMatrix";
    // The cosine of 90 degrees is 0, so the scale moves entirely into the two skew fields.
    EXPECT_EQ(dump.Int(m + ".ScaleX"), 0);
    EXPECT_EQ(dump.Int(m + ".ScaleY"), 0);
    // Matrix factors are 16.16 fixed point, where 65536 stands for 1. The x scale of 0.5 gives
    // -32768 here and the y scale of 0.25 gives 16384 in the next field.
    EXPECT_EQ(dump.Int(m + ".RotateSkew0"), -32768);
    EXPECT_EQ(dump.Int(m + ".RotateSkew1"), 16384);
    EXPECT_EQ(dump.Int(m + ".TranslateX"), 2000);
    EXPECT_EQ(dump.Int(m + ".TranslateY"), 1000);
    m = fills + ".FillStyles[1].GradientMatrix";
    // 2 * cos(45 degrees) * 65536 = 92681.9, rounded. The skews have the same size, with signs
    // opposite to those of the quarter turn above because this fill is turned the other way.
    EXPECT_EQ(dump.Int(m + ".ScaleX"), 92682);
    EXPECT_EQ(dump.Int(m + ".ScaleY"), 92682);
    EXPECT_EQ(dump.Int(m + ".RotateSkew0"), 92682);
    EXPECT_EQ(dump.Int(m + ".RotateSkew1"), -92682);
    EXPECT_EQ(dump.Int(m + ".TranslateX"), -100);
    EXPECT_EQ(dump.Int(m + ".TranslateY"), 150);
}

// Checks that a gradient with more entries than the 15 it may be saved with is sampled anew over
// its whole length, not cut off after the fifteenth entry. Such a shape must also be written as
// DefineShape4 instead of DefineShape3.
TEST_F(SwfShapeTest, TwentyGradientEntriesBecomeFifteenEvenlySpacedOnes)
{
    test::SwfShapePtr shape(newSWFShape());
    test::SwfGradientPtr gradient(newSWFGradient());
    // The entries go in from last to first, so the sampling works only if they are sorted
    // beforehand. Red climbs from 0 to 190 while green falls from 255 to 65, both in a straight
    // line, so the colour at any position can be computed.
    for (int i = 19; i >= 0; i--)
        SWFGradient_addEntry(gradient.get(), i / 19.0f, static_cast<uint8_t>(i * 10), static_cast<uint8_t>(255 - i * 10), 7, 255);
    test::SwfFillPtr fill(SWFShape_addGradientFill(shape.get(), gradient.get(), 0x10));
    SWFShape_setRightFill(shape.get(), fill.get());
    SWFShape_setLine(shape.get(), 2, 1, 2, 3, 4);
    SWFShape_drawLineTo(shape.get(), 10, 0);
    SWFShape_drawLineTo(shape.get(), 0, 10);
    SwfDump dump = Parse(shape.get(), "many.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    EXPECT_TRUE(dump.Tags("DefineShape3").empty());
    ASSERT_EQ(dump.Tags("DefineShape4").size(), 1u);
    std::string tag = dump.Tags("DefineShape4")[0];
    // This tag has two boxes: the edges alone reach 10 px, or 200 twips, and the shape box adds
    // half of the 2 px line, 20 twips.
    EXPECT_EQ(dump.Int(tag + ".EdgeBounds.Xmax"), 200);
    EXPECT_EQ(dump.Int(tag + ".ShapeBounds.Xmax"), 220);
    EXPECT_EQ(dump.Int(tag + ".Shapes.LineStyles.LineStyles[0].Width"), 40);
    EXPECT_EQ(dump.Int(tag + ".Shapes.LineStyles.LineStyles[0].Color[3]"), 4);
    std::string records = tag + ".Shapes.FillStyles.FillStyles[0].Gradient";
    ASSERT_EQ(dump.Int(records + ".NumGradients"), 15);
    for (int i = 0; i < 15; i++) {
        std::string record = records + ".GradientRecords[" + std::to_string(i) + "]";
        long ratio = dump.Int(record + ".Ratio");
        // Entry i lies at i/14 of the length. Entry 7, for example, falls on 127.5 and is stored
        // as 128.
        EXPECT_EQ(ratio, std::lround(i * 255.0 / 14)) << record;
        // Red is 190 at ratio 255, so ratio 128 should give about 95.4. The tolerance of 1 allows
        // for rounding in both the position and the colour.
        EXPECT_NEAR(dump.Int(record + ".Color[0]"), ratio * 190.0 / 255, 1.0) << record;
        EXPECT_NEAR(dump.Int(record + ".Color[1]"), 255 - ratio * 190.0 / 255, 1.0) << record;
        EXPECT_EQ(dump.Int(record + ".Color[2]"), 7) << record;
    }
}

// Puts a JPEG and a PNG into one movie to compare the two ways a bitmap is stored: the JPEG's own
// bytes are passed on, while the PNG is turned into premultiplied pixels. The fills that refer to
// them must look alike.
TEST_F(SwfShapeTest, BitmapFillsReferToJpegAndPremultipliedPngBitmaps)
{
    std::string jpegPath = fFolder.Join("picture.jpg");
    ASSERT_TRUE(test::WriteJpegFile(jpegPath, 8, 6));
    std::string pngPath = fFolder.Join("picture.png");
    // Four RGBA pixels with alpha 255, 128, 0 and 64, to cover opaque, half clear, fully clear and
    // a case that needs rounding.
    std::vector<uint8_t> rgba = { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 100, 200, 50, 64 };
    ASSERT_TRUE(test::WritePngFile(pngPath, 2, 2, rgba));
    test::SwfBitmapPtr jpeg(newSWFJpegBitmap_fromPath(jpegPath.c_str()));
    test::SwfBitmapPtr png(newSWFDBLBitmapData_fromPngFile(pngPath.c_str()));
    ASSERT_TRUE(jpeg && png);

    test::SwfMoviePtr movie(newSWFMovie());
    const char* names[] = { "jpeg", "png" };
    SWFBitmap bitmaps[] = { jpeg.get(), png.get() };
    // Shape and fill handles go at the end of each round, before the movie is saved, so the movie
    // has to hold on to what it was given.
    for (int i = 0; i < 2; i++) {
        test::SwfShapePtr shape(newSWFShape());
        // 65 is 0x41 in decimal, the fill type expected in the checks below.
        test::SwfFillPtr fill(SWFShape_addBitmapFill(shape.get(), bitmaps[i], 65));
        ASSERT_TRUE(fill) << names[i];
        SWFFill_moveTo(fill.get(), -4, -3);
        SWFShape_setRightFill(shape.get(), fill.get());
        SWFShape_movePenTo(shape.get(), -4, -3);
        SWFShape_drawLineTo(shape.get(), 4, -3);
        SWFShape_drawLineTo(shape.get(), 4, 3);
        SWFShape_drawLineTo(shape.get(), -4, 3);
        SWFShape_drawLineTo(shape.get(), -4, -3);
        SWFMovie_add(movie.get(), shape.get());
    }
    SWFMovie_nextFrame(movie.get());
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("bitmaps.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    EXPECT_TRUE(dump.AllTagsDecoded());
    // Each bitmap is defined just before the shape that fills with it, since a definition has to
    // come before its use.
    std::vector<std::string> expected = { "FileAttributes", "SetBackgroundColor", "DefineBitsJPEG2", "DefineShape3",
                                          "DefineBitsLossless2", "DefineShape3", "PlaceObject2", "PlaceObject2",
                                          "ShowFrame" };
    EXPECT_EQ(dump.Names(), expected);

    std::string file = test::ReadFile(jpegPath);
    std::string hex;
    // The first two bytes, the JPEG's start marker, are left out of the stored image data. The
    // remaining bytes must match the file exactly, which shows that the picture was not compressed
    // again.
    for (size_t i = 2; i < file.size(); i++) {
        static const char* digits = "0123456789abcdef";
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise give a
        // negative index.
        hex += digits[uint8_t(file[i]) >> 4];
        hex += digits[uint8_t(file[i]) & 15];
    }
    EXPECT_EQ(dump.Get("tags[2].ImageData"), hex);
    EXPECT_EQ(dump.Int("tags[4].BitmapFormat"), 5);
    EXPECT_EQ(dump.Int("tags[4].BitmapWidth"), 2);
    EXPECT_EQ(dump.Int("tags[4].BitmapHeight"), 2);
    // Pixels are alpha, red, green, blue, with each colour scaled by alpha / 255. The last one has
    // alpha 64 (40), so 100, 200 and 50 become 25, 50 and 13 (19, 32, 0d). The fully clear pixel
    // loses its blue.
    EXPECT_EQ(dump.Get("tags[4].Pixels"), "ffff0000" "80008000" "00000000" "4019320d");

    const char* bitmapTags[] = { "tags[2]", "tags[4]" };
    const char* shapeTags[] = { "tags[3]", "tags[5]" };
    for (int i = 0; i < 2; i++) {
        std::string fill = std::string(shapeTags[i]) + ".Shapes.FillStyles.FillStyles[0]";
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(dump.Int(fill + ".FillStyleType"), 0x41);
        EXPECT_EQ(dump.Int(fill + ".BitmapId"), dump.Int(std::string(bitmapTags[i]) + ".CharacterID"));
        // One bitmap pixel must cover one screen pixel, and the shape is measured in twips, hence
        // a scale of 20 in 16.16 fixed point.
        EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.ScaleX"), 20 * 65536);
        EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.ScaleY"), 20 * 65536);
        EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.TranslateX"), -80);
        EXPECT_EQ(dump.Int(fill + ".BitmapMatrix.TranslateY"), -60);
    }
    EXPECT_EQ(SWFShape_addBitmapFill(nullptr, jpeg.get(), 65), nullptr);
    test::SwfShapePtr other(newSWFShape());
    EXPECT_EQ(SWFShape_addBitmapFill(other.get(), jpeg.get(), 0x10), nullptr);
    EXPECT_EQ(SWFShape_addBitmapFill(other.get(), nullptr, 0x41), nullptr);
}

// The progressive file goes through the same loading call as a baseline one, but its data is not
// passed on as JPEG. It must arrive as a lossless bitmap, and the fill must point to that bitmap's
// id.
TEST_F(SwfShapeTest, ProgressiveJpegIsDecodedIntoALosslessBitmap)
{
    std::string path = fFolder.Join("progressive.jpg");
    ASSERT_TRUE(test::WriteJpegFile(path, 16, 2, test::JpegKind::PROGRESSIVE));
    test::SwfBitmapPtr bitmap(newSWFJpegBitmap_fromPath(path.c_str()));
    ASSERT_TRUE(bitmap);
    test::SwfShapePtr shape(newSWFShape());
    test::SwfFillPtr fill(SWFShape_addBitmapFill(shape.get(), bitmap.get(), 0x41));
    SWFShape_setRightFill(shape.get(), fill.get());
    SWFShape_drawLineTo(shape.get(), 16, 0);
    SwfDump dump = Parse(shape.get(), "progressive.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    EXPECT_TRUE(dump.Tags("DefineBitsJPEG2").empty());
    ASSERT_EQ(dump.Tags("DefineBitsLossless2").size(), 1u);
    std::string tag = dump.Tags("DefineBitsLossless2")[0];
    EXPECT_EQ(dump.Int(tag + ".BitmapWidth"), 16);
    EXPECT_EQ(dump.Int(tag + ".BitmapHeight"), 2);
    std::string pixels = dump.Get(tag + ".Pixels");
    // Each pixel takes 4 bytes, or 8 hex digits. The next checks rely on this length when they
    // index into the string.
    ASSERT_EQ(pixels.size(), 16u * 2 * 8);
    // Opaque, and the grey ramp runs from black on the left to white on the right.
    for (size_t i = 0; i < pixels.size(); i += 8)
        EXPECT_EQ(pixels.substr(i, 2), "ff") << i;
    EXPECT_LT(std::stoi(pixels.substr(2, 2), nullptr, 16), 30);
    // The last pixel of the first row starts at digit 15 * 8, and its red value follows the two
    // alpha digits. The wide limits leave room for JPEG loss.
    EXPECT_GT(std::stoi(pixels.substr(15 * 8 + 2, 2), nullptr, 16), 225);
    EXPECT_EQ(dump.Int(dump.Tags("DefineShape3")[0] + ".Shapes.FillStyles.FillStyles[0].BitmapId"),
              dump.Int(tag + ".CharacterID"));
}

TEST_F(SwfShapeTest, LineWidthsAreWholePixelsHeldToWhatTheFormatStores)
{
    // The width field has 16 bits. 3276 px is 65520 twips and still fits; 3277 px would be 65540
    // and is held at 65535. For 1 << 30 the product with 20 does not fit in 32 bits, so a plain
    // int multiplication would overflow before any limit was applied. Zero and negative widths
    // give no line style.
    struct Case {
        int width;
        long twips; // 0: no line style at all
    } cases[] = { { 1, 20 }, { 3276, 65520 }, { 3277, 65535 }, { 1 << 30, 65535 }, { 0, 0 }, { -2, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        test::SwfShapePtr shape(newSWFShape());
        SWFShape_setLine(shape.get(), c.width, 9, 8, 7, 6);
        SWFShape_drawLineTo(shape.get(), 10, 0);
        SwfDump dump = Parse(shape.get(), "width.swf");
        ASSERT_TRUE(dump.Ok()) << dump.Error();
        std::string shapes = dump.Tags("DefineShape3")[0] + ".Shapes";
        EXPECT_EQ(dump.Int(shapes + ".LineStyles.LineStyleCount"), c.twips ? 1 : 0);
        if (c.twips) {
            EXPECT_EQ(dump.Int(shapes + ".LineStyles.LineStyles[0].Width"), c.twips);
            EXPECT_EQ(dump.Int(shapes + ".ShapeRecords[0].LineStyle"), 1);
        }
    }
}

// The number of index bits is itself a 4-bit field, so an index has at most 15 bits and 32767 is
// the highest style.
TEST_F(SwfShapeTest, FillStylesGoUpToWhatTheIndexFieldHolds)
{
    test::SwfShapePtr shape(newSWFShape());
    std::vector<test::SwfFillPtr> fills;
    for (int i = 0; i < 32767; i++) {
        // The cast wraps every 256 styles, so colours repeat. Equal fills must still each get a
        // number of their own, or the counts below would not come out.
        fills.emplace_back(SWFShape_addSolidFill(shape.get(), static_cast<uint8_t>(i), 0, 0, 255));
        ASSERT_TRUE(fills.back()) << i;
    }
    EXPECT_EQ(SWFShape_addSolidFill(shape.get(), 0, 0, 0, 255), nullptr);
    SWFShape_setRightFill(shape.get(), fills.back().get());
    SWFShape_drawLineTo(shape.get(), 5, 5);
    SwfDump dump = Parse(shape.get(), "styles.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    std::string shapes = dump.Tags("DefineShape3")[0] + ".Shapes";
    // A count of 255 in the one-byte field announces that the real count follows in the 16-bit
    // field.
    EXPECT_EQ(dump.Int(shapes + ".FillStyles.FillStyleCount"), 255);
    EXPECT_EQ(dump.Int(shapes + ".FillStyles.FillStyleCountExtended"), 32767);
    EXPECT_EQ(dump.Int(shapes + ".NumFillBits"), 15);
    EXPECT_EQ(dump.Int(shapes + ".ShapeRecords[0].FillStyle1"), 32767);
}

// Sends the pen to huge, infinite and NaN positions, then walks the saved records to see that the
// path stays within range and still ends at the last ordinary point.
TEST_F(SwfShapeTest, FarAndBrokenCoordinatesStillGiveAValidShape)
{
    float nan = std::nanf("");
    float infinity = INFINITY;
    test::SwfShapePtr shape(newSWFShape());
    SWFShape_setLine(shape.get(), 65535, 1, 1, 1, 255);
    SWFShape_movePenTo(shape.get(), -1e9f, nan);
    SWFShape_drawLineTo(shape.get(), 1e9f, 0);
    SWFShape_drawCurveTo(shape.get(), -infinity, 1e9f, 0, -1e9f);
    SWFShape_drawLineTo(shape.get(), nan, nan);
    // An ordinary target after the broken ones. It must be reached exactly, at 5000 * 20 = 100000
    // twips, so no error may build up from the limited steps before it.
    SWFShape_drawLineTo(shape.get(), 5000, 0);
    // A fill of another shape is not this shape's.
    test::SwfShapePtr other(newSWFShape());
    test::SwfFillPtr foreign(SWFShape_addSolidFill(other.get(), 1, 2, 3, 4));
    SWFShape_setRightFill(shape.get(), foreign.get());
    SwfDump dump = Parse(shape.get(), "far.swf");
    ASSERT_TRUE(dump.Ok()) << dump.Error();

    std::string tag = dump.Tags("DefineShape3")[0];
    EXPECT_EQ(dump.Int(tag + ".Shapes.FillStyles.FillStyleCount"), 0);
    EXPECT_EQ(dump.Int(tag + ".Shapes.LineStyles.LineStyles[0].Width"), 65535);
    std::string records = tag + ".Shapes.ShapeRecords";
    // The pen's path adds up to where it was sent, every coordinate held within 2^24 twips.
    long x = 0, y = 0;
    for (int i = 0; i < dump.Count(records); i++) {
        std::string record = records + "[" + std::to_string(i) + "]";
        std::string name = dump.Get(record + ".name");
        if (name == "StyleChangeRecord" && dump.Int(record + ".StateMoveTo")) {
            // A move is stored from the shape's origin and not from the pen, so it replaces the
            // sum instead of adding to it.
            x = dump.Int(record + ".MoveDeltaX");
            y = dump.Int(record + ".MoveDeltaY");
        } else if (name == "StraightEdgeRecord") {
            // A horizontal or vertical line stores just one delta; the missing one counts as 0.
            x += dump.Has(record + ".DeltaX") ? dump.Int(record + ".DeltaX") : 0;
            y += dump.Has(record + ".DeltaY") ? dump.Int(record + ".DeltaY") : 0;
        } else if (name == "CurvedEdgeRecord") {
            x += dump.Int(record + ".ControlDeltaX") + dump.Int(record + ".AnchorDeltaX");
            y += dump.Int(record + ".ControlDeltaY") + dump.Int(record + ".AnchorDeltaY");
        }
        EXPECT_LE(std::labs(x), 1L << 24) << record;
        EXPECT_LE(std::labs(y), 1L << 24) << record;
    }
    EXPECT_EQ(x, 100000);
    EXPECT_EQ(y, 0);
    // An edge delta has at most 17 bits with its sign, so one record spans up to 65535 twips.
    // Crossing from -2^24 to 2^24 takes at least 513 records, so long lines must have been split.
    EXPECT_GT(dump.Count(records), 500);
    // The line width is held at 65535 twips, and half of it, 32767 in whole numbers, goes outside
    // the leftmost point.
    EXPECT_EQ(dump.Int(tag + ".ShapeBounds.Xmin"), -(1L << 24) - 65535 / 2);

    // Calls on no shape at all.
    SWFShape_setLine(nullptr, 1, 0, 0, 0, 0);
    SWFShape_movePenTo(nullptr, 0, 0);
    SWFShape_drawLineTo(nullptr, 0, 0);
    SWFShape_drawCurveTo(nullptr, 0, 0, 0, 0);
    SWFShape_setRightFill(nullptr, nullptr);
    SWFShape_end(nullptr);
    EXPECT_EQ(SWFShape_addSolidFill(nullptr, 0, 0, 0, 0), nullptr);
    SWFFill_rotate(nullptr, 1);
    SWFFill_scaleXY(nullptr, 1, 1);
    SWFFill_move(nullptr, 1, 1);
    SWFFill_moveTo(nullptr, 1, 1);
    SWFGradient_addEntry(nullptr, 0, 0, 0, 0, 0);
}

} // namespace
