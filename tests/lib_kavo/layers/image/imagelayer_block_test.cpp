// The image layer's block: its lines and their order, reading back, what Load resets first,
// the failure sites, hostile counts and corrupted records.
#include "lib_kavo/layers/image/imagelayer.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Checks the text block that an ImageLayer writes and reads back. RichLayer builds a layer holding
// a picture and points, ToMemory turns it into text, and Load reads text into a layer, with Error
// giving the message when that fails. ImageBlock wraps a few keyword lines so that a test can feed
// in just those. The tests go from the order of the written lines through the round trip and the
// state Load clears to the reported error sites and damaged copies of a full block.
class ImageBlockTest : public test::LayerBlockTest {
protected:
    ImageBlockTest() { fDoc.SetShape(64, 48); }
    // Each line of the body must bring its own newline, or the closing brace would join the last
    // entry. The block has no generic or audio section.
    static std::string ImageBlock(const std::string& body) { return "{\n### image layer values\n" + body + "}\n"; }

    // A layer in the document showing a 16 x 12 picture, with two masking and two tracking points.
    ImageLayer* RichLayer()
    {
        auto* layer = new ImageLayer;
        fDoc.AddLayer(layer);
        const std::string png = fFolder.Join("rich.png");
        EXPECT_TRUE(test::WritePng(png, 16, 12, test::ColorOf(1, 2, 3)));
        EXPECT_EQ(layer->SetSourceImage(png.c_str()), 0);
        layer->SetMovieLooping(true);
        // The seven numbers differ so that two swapped fields show up in the text, from
        // toon_min_edge_threshold 1 to toon_quantize 7.
        layer->SetToonEffect(false, 1, 2, 3, 4, 5, 6, 7);
        layer->AddMaskingPoint(QV_Vector2(0.1f, -0.2f), 12, false);
        layer->AddMaskingPoint(QV_Vector2(0.3f, 0.25f), 40, true);
        // The first masking point drops the picture, so it is loaded again here and the tracking
        // points are added with a picture in place.
        layer->LoadSource(32, &fDoc);
        EXPECT_NE(layer->AddTrackingPoint(QV_Vector2(3, 4), 1), nullptr);
        EXPECT_NE(layer->AddTrackingPoint(QV_Vector2(8, 2), 1), nullptr);
        return layer;
    }

    // Declared before the document and so destroyed after it: the folder outlives the layers that
    // show its files.
    test::TempFolder fFolder{"velmo_imageblock"};
    KavoDoc fDoc;
};

} // namespace

TEST_F(ImageBlockTest, TheImageLinesComeBeforeTheFourAudioEntries)
{
    ImageLayer* layer = RichLayer();
    const std::string text = ToMemory(*layer);
    const std::vector<std::string> lines = test::Lines(text);
    // Gives the index of the first line that begins with the text, or -1. Searching backwards from
    // position 0 can match nowhere but at the start of the line.
    auto at = [&lines](const std::string& start) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    // The entries are prefixes: "shape 0.66" leaves further digits open, and "image " leaves the
    // path open.
    const char* order[] = {"### generic layer values", "### image layer values", "image ", "interpreted_fps -1",
                           "avi_alpha false", "movie_looping true", "reverse_movie false", "toon_effect false",
                           "toon_min_edge_threshold 1", "toon_max_edge_threshold 2", "toon_gray_threshold 3",
                           "toon_black_threshold 4", "toon_saturation 5", "toon_lightness 6", "toon_quantize 7",
                           "sampling_mode ", "psd_layer_bounds 0 0 0 0", "shape 0.66", "num_masking_points 2",
                           "0.1 -0.2 12 false", "0.3 0.25 40 true", "num_tracking_points 2", "\"TrackPoint 1\"",
                           "\"TrackPoint 2\"", "### audio layer values", "audio_file ", "spatial_positioning false",
                           "audio_level", "audio_jump", "}"};
    int previous = -1;
    for (const char* line : order) {
        const int found = at(line);
        // A missing line gives -1, which cannot exceed previous, so one comparison covers both
        // presence and order. The brace must also come last, as its first occurrence is the one
        // found.
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    EXPECT_EQ(at("audio_text"), -1);

    ImageLayer plain;
    const std::string bare = ToMemory(plain);
    // The counts are written when there are points to follow them; a layer without points has no
    // "num_" line with 0.
    EXPECT_EQ(bare.find("num_masking_points"), std::string::npos);
    EXPECT_EQ(bare.find("num_tracking_points"), std::string::npos);
}

TEST_F(ImageBlockTest, ABlockReadsBackToTheSameText)
{
    ImageLayer* layer = RichLayer();
    const std::string text = ToMemory(*layer);
    auto* read = new ImageLayer;
    fDoc.AddLayer(read);
    ASSERT_TRUE(Load(*read, text)) << Error();
    EXPECT_EQ(read->CountMaskingPoints(), 2);
    EXPECT_EQ(read->CountTrackingPoints(), 2);
    EXPECT_TRUE(read->MovieLooping());
    // Comparing the whole text also covers what the getters above leave out, such as the toon
    // values and the point coordinates.
    EXPECT_EQ(ToMemory(*read), text);
}

TEST_F(ImageBlockTest, LoadStartsFromUnsetRateNoQuantizeAndNoPoints)
{
    ImageLayer* layer = RichLayer();
    EXPECT_EQ(ImageLayer().CountTrackingPoints(), 0);
    // Starts as true so that the false read below must have come from the layer.
    bool on = true;
    int32_t values[7] = {};
    ImageLayer fresh;
    fresh.HasToonEffect(on, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    EXPECT_FALSE(on);
    EXPECT_EQ(values[0], 216);
    EXPECT_EQ(values[6], 6) << "a new layer quantizes to 6";

    // The layer holds two points of each kind and quantize 7, so a 0 afterwards is neither the old
    // value nor the 6 of a new layer.
    ASSERT_TRUE(Load(*layer, ImageBlock("movie_looping false\n"))) << Error();
    layer->HasToonEffect(on, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    EXPECT_EQ(values[6], 0) << "a block without toon_quantize reads 0";
    EXPECT_EQ(layer->CountMaskingPoints(), 0);
    EXPECT_EQ(layer->CountTrackingPoints(), 0);
    EXPECT_EQ(layer->PixelWidth(), -1) << "the masked picture goes with its points";
    // The block named no image, yet the source set earlier still loads.
    ASSERT_EQ(layer->LoadSource(32, &fDoc), 0);
    EXPECT_NE(layer->AddTrackingPoint(QV_Vector2(1, 1), 1), nullptr) << "room for a point after an empty block";
}

TEST_F(ImageBlockTest, ReadingAnotherPathLetsGoOfTheOldPicture)
{
    auto* layer = new ImageLayer;
    fDoc.AddLayer(layer);
    const std::string png = fFolder.Join("plain.png");
    ASSERT_TRUE(test::WritePng(png, 16, 12, test::ColorOf(1, 2, 3)));
    ASSERT_EQ(layer->SetSourceImage(png.c_str()), 0);
    const std::string same = ToMemory(*layer);
    ASSERT_TRUE(Load(*layer, same)) << Error();
    EXPECT_EQ(layer->PixelWidth(), 16) << "the same path keeps the picture";
    // The test creates no such file: reading the block succeeds without it, and the picture of the
    // old path is dropped all the same.
    ASSERT_TRUE(Load(*layer, ImageBlock("image \"elsewhere.png\"\n"))) << Error();
    EXPECT_EQ(layer->PixelWidth(), -1);
}

TEST_F(ImageBlockTest, ReadErrorsNameTheKeywordsSite)
{
    struct Case {
        const char* body;
        int32_t site;
    };
    // Each site is the number expected in the message. The count of 2000000000 masking points is
    // followed by one valid point, so the failure at 529 comes from the count and not from a bad
    // point. Bad fields of a masking point have sites of their own, while a bad tracking count and
    // a bad tracking record share 544.
    const Case cases[] = {
        {"interpreted_fps x\n", 498},
        {"avi_alpha 3\n", 499},
        {"toon_quantize q\n", 510},
        {"psd_layer_bounds 1 2 3\n", 514},
        {"shape x 1\n", 518},
        {"shape 1 y\n", 519},
        {"num_masking_points -1\n", 529},
        {"num_masking_points 2000000000\n0 0 1 true\n", 529},
        {"num_masking_points 1\n0 z 1 true\n", 532},
        {"num_masking_points 1\n0 0 q true\n", 533},
        {"num_masking_points 1\n0 0 1 maybe\n", 534},
        {"num_tracking_points -3\n", 544},
        {"num_tracking_points 2000000000\n\"a\" 1 2 3\n", 544},
        {"num_tracking_points 1\n\"a\" 1 2 x\n", 544},
        {"spatial_positioning 7\n", 566},
    };
    for (const Case& c : cases) {
        ImageLayer layer;
        EXPECT_FALSE(Load(layer, ImageBlock(c.body))) << c.body;
        // The full stop after the number keeps a longer number with the same first digits from
        // matching.
        EXPECT_NE(Error().find("..\\..\\..\\lib_kavo\\imagelayer, line " + std::to_string(c.site) + "."),
                  std::string::npos)
            << c.body << Error();
    }
    // Without the closing brace the input ends while another keyword is expected, which is
    // reported at 480 rather than at the last keyword's site.
    ImageLayer cut;
    EXPECT_FALSE(Load(cut, "{\n### image layer values\ntoon_effect true\n"));
    EXPECT_NE(Error().find("imagelayer, line 480."), std::string::npos) << Error();
    ImageLayer unknown;
    EXPECT_FALSE(Load(unknown, ImageBlock("audio_text \"hi\"\n")));
    EXPECT_NE(Error().find("Unknown keyword: "), std::string::npos) << Error();
}

TEST_F(ImageBlockTest, CorruptedBlocksFailCleanly)
{
    ImageLayer* layer = RichLayer();
    const std::string original = ToMemory(*layer);
    test::HostileReader<ImageLayer> reader{
        [] { return std::make_unique<ImageLayer>(); },
        [](ImageLayer& image, QV_IoStream& stream) { return image.Load(stream); },
        [](ImageLayer& image) {
            // A damaged block may still load, so the layer is then put to use: values that Load
            // let through reach the movie, tracking and saving code.
            image.SetCurFrame(3);
            image.MovieFrame();
            image.LayerDuration();
            for (int32_t i = 0; i < image.CountTrackingPoints(); i++)
                image.GetTrackingPoint(i)->Track(2, image.Picture(), image.Picture());
            test::WrittenText([&image](QV_IoStream& stream) { image.Save(stream); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 40, 300, 60, 200));
}
