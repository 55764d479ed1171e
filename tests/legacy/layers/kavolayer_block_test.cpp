// The older layer block read from text and its common lines written in the current form: the
// conversions, the version rules, masking, reading past words and comments, and failing writes.
#include "legacy/layers/kavolayer.h"

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "tests/legacy/layers/layer_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using LegacyLayer = kavo_v4::KavoLayer;

// What a new plain layer writes, line by line.
const char* const kFreshLines[] = {
    "\tname \"\"",
    "\torigin 0 0",
    "\tparent_bone -1",
    "\tvisible true",
    "\trender_only false",
    "\tscale_compensation true",
    "\trotate_to_follow false",
    "\tface_camera false",
    "\tmasking 0",
    "\tcamera_immune false",
    "\tdof_immune false",
    "\thsv_image \"\"",
    "\ttranslation [ keys 1 0 1 -1 -1 0 0 0 ]",
    "\tscale [ keys 1 0 1 -1 -1 1 1 1 ]",
    "\trotation_x [ keys 1 0 1 -1 -1 0 ]",
    "\trotation_y [ keys 1 0 1 -1 -1 0 ]",
    "\trotation_z [ keys 1 0 1 -1 -1 0 ]",
    "\tflip_h [ keys 1 0 1 -1 -1 false ]",
    "\tflip_v [ keys 1 0 1 -1 -1 false ]",
    "\tshear [ keys 1 0 1 -1 -1 0 0 0 ]",
    "\tvisibility [ keys 1 0 1 -1 -1 true ]",
    "\tblur [ keys 1 0 1 -1 -1 0 ]",
    "\talpha [ keys 1 0 1 -1 -1 1 ]",
    "\tlayer_shadow_on [ keys 1 0 1 -1 -1 false ]",
    "\tlayer_shadow_angle [ keys 1 0 1 -1 -1 5.497787 ]",
    "\tlayer_shadow_offset [ keys 1 0 1 -1 -1 0.033333 ]",
    "\tlayer_shadow_blur [ keys 1 0 1 -1 -1 0.016667 ]",
    "\tlayer_shadow_expansion [ keys 1 0 1 -1 -1 0 ]",
    "\tlayer_shadow_color [ keys 1 0 1 -1 -1 0 0 0 0.501961 ]",
    "\tlayer_shading_on [ keys 1 0 1 -1 -1 false ]",
    "\tlayer_shading_angle [ keys 1 0 1 -1 -1 5.497787 ]",
    "\tlayer_shading_offset [ keys 1 0 1 -1 -1 0.033333 ]",
    "\tlayer_shading_blur [ keys 1 0 1 -1 -1 0.066667 ]",
    "\tlayer_shading_contraction [ keys 1 0 1 -1 -1 0 ]",
    "\tlayer_shading_color [ keys 1 0 1 -1 -1 0 0 0 0.501961 ]",
    "\tmotion_blur_on [ keys 1 0 1 -1 -1 false ]",
    "\tmotion_blur_frames [ keys 1 0 1 -1 -1 2 ]",
    "\tmotion_blur_skip [ keys 1 0 1 -1 -1 1 ]",
    "\tmotion_blur_alpha_start [ keys 1 0 1 -1 -1 0.501961 ]",
    "\tmotion_blur_alpha_end [ keys 1 0 1 -1 -1 0.301961 ]",
    "\tmotion_blur_radius [ keys 1 0 1 -1 -1 0.016667 ]",
};

// A block read at a version, and the lines it must write (keyword, the whole line).
struct WrittenCase {
    // Shown through SCOPED_TRACE when a check in this case fails.
    const char* what;
    // The format version the block is read at; some keywords are read differently by it.
    int32_t version;
    std::string block;
    // Keywords not listed here are not compared, so a case names just the lines it is about.
    std::vector<std::pair<std::string, std::string>> lines;
};

// Loads each block into a new layer, writes its common lines once and looks up the expected ones
// by keyword. A block that fails to load ends the helper at once, so the cases after it are not
// run.
void ExpectWrittenLines(const std::vector<WrittenCase>& cases)
{
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, c.block, c.version));
        const std::string written = test::WrittenValues(layer);
        // A keyword that was not written gives an empty string from WrittenLine, which then shows
        // up as a mismatch.
        for (const auto& [keyword, line] : c.lines)
            EXPECT_EQ(test::WrittenLine(written, keyword), line);
    }
}

} // namespace

// The layer is written without any Load, so this pins the defaults. The whole text is compared,
// which makes the order of the lines and their count part of the check.
TEST(LegacyLayerBlock, AFreshPlainLayerWritesTheReviewedLines)
{
    std::string expected;
    for (const char* line : kFreshLines)
        expected += std::string(line) + "\n";
    LegacyLayer layer;
    EXPECT_EQ(test::WrittenValues(layer), expected);
}

// An old channel is a key count, a cycle length, then frame, interpolation and value for each key.
// A written key is frame, interpolation, -1, a number that is 1 under a positive cycle and -1
// otherwise, then the value. For example, alpha 128 at frame 10 becomes 128 / 255 = 0.501961, and
// scale 2 4 gains a z of (2 + 4) / 2 = 3.
TEST(LegacyLayerBlock, ConvertsItsChannelsToTheCurrentOnes)
{
    // With a cycle of 10, the alpha key at frame 15 takes the value of frame 5, halfway from 255
    // to 0, so 0.5 is written instead of its own 51. The extra key at frame 11 holds the value of
    // frame 1, 0.9. In the last case translation cycles at 4, so keys appear at 4 and at 5, the
    // latter with frame 1's x of 2, while the cycle of -3 on scale counts as no cycle. Where depth
    // joins translation, its key at frame 5 adds a key there with x and y halfway, 5 and 10.
    ExpectWrittenLines({
        {"alpha from 0-255 to 0-1", 10, "alpha 2 0  0 1 255  10 1 128",
         {{"alpha", "\talpha [ keys 2 0 1 -1 -1 1 10 1 -1 -1 0.501961 ]"}}},
        {"scale z the mean of x and y, 1 where the mean is 0", 10, "scale 2 0  0 1 2 4  10 0 1 -1",
         {{"scale", "\tscale [ keys 2 0 1 -1 -1 2 4 3 10 0 -1 -1 1 -1 1 ]"}}},
        {"perspective x turns about y and y about x", 10, "perspective 1 0  7 2 0.5 0.25",
         {{"rotation_x", "\trotation_x [ keys 2 0 1 -1 -1 0 7 2 -1 -1 0.25 ]"},
          {"rotation_y", "\trotation_y [ keys 2 0 1 -1 -1 0 7 2 -1 -1 0.5 ]"}}},
        {"shear gains a z of 0", 10, "shear 1 0  0 3 0.1 0.2", {{"shear", "\tshear [ keys 1 0 3 -1 -1 0.1 0.2 0 ]"}}},
        {"depth keys join the translation keys", 10, "translation 2 0  0 0 0 0  10 0 10 20\ndepth 1 0  5 3 2",
         {{"translation", "\ttranslation [ keys 3 0 0 -1 -1 0 0 2 5 1 -1 -1 5 10 2 10 0 -1 -1 10 20 2 ]"}}},
        {"a key beyond the alpha cycle takes the frame it wraps to", 10, "alpha 3 10  0 0 255  10 0 0  15 0 51",
         {{"alpha", "\talpha [ keys 4 0 0 -1 1 1 10 0 -1 1 0 11 5 -1 1 0.9 15 0 -1 1 0.5 ]"}}},
        {"motion-blur alphas scaled too", 10,
         "motion_blur 1 0 0 1 true  1 0 0 1 3  1 0 0 1 2  1 0 0 1 51  2 0  0 1 0  4 1 255  1 0 0 1 0.5",
         {{"motion_blur_alpha_start", "\tmotion_blur_alpha_start [ keys 1 0 1 -1 -1 0.2 ]"},
          {"motion_blur_alpha_end", "\tmotion_blur_alpha_end [ keys 2 0 1 -1 -1 0 4 1 -1 -1 1 ]"}}},
        {"new channels take their source's cycle", 10,
         "translation 2 4  0 0 0 0  2 0 4 0\nscale 1 -3  0 1 2 2\nperspective 1 6  0 1 0.5 0.25\nshear 1 5  0 1 1 2",
         {{"translation", "\ttranslation [ keys 4 0 0 -1 1 0 0 0 2 0 -1 1 4 0 0 4 1 -1 1 4 0 0 5 5 -1 1 2 0 0 ]"},
          {"scale", "\tscale [ keys 1 0 1 -1 -1 2 2 2 ]"},
          {"rotation_x", "\trotation_x [ keys 3 0 1 -1 1 0.25 6 1 -1 1 0.25 7 5 -1 1 0.25 ]"},
          {"rotation_y", "\trotation_y [ keys 3 0 1 -1 1 0.5 6 1 -1 1 0.5 7 5 -1 1 0.5 ]"},
          {"shear", "\tshear [ keys 3 0 1 -1 1 1 2 0 5 1 -1 1 1 2 0 6 5 -1 1 1 2 0 ]"}}},
    });
}

// The version changes both the meaning and the layout of the text: the sign of depth flips below
// format 9, and the shadow and shading blocks have a fifth channel before their colour from format
// 10. Read by the wrong layout, the colour would be taken for that fifth channel.
TEST(LegacyLayerBlock, ReadsDepthAndEffectsByTheirFormatVersion)
{
    // Four channels, the last keyed at frames 0 and 8. The expansion that format 9 lacks is
    // written as 0 at those same two frames.
    const std::string shadow = "layer_shadow 1 0 0 1 true  1 0 0 1 1  1 0 0 1 0.1  2 0  0 1 0.2  8 1 0.4 ";
    // The fourth channel starts at frame 3 here, so the filled-in contraction has keys at 3 and 8
    // and one more at frame 0. The shadow text cannot show that extra key, because its channel
    // already starts at 0.
    const std::string shading = "layer_shading 1 0 0 1 true  1 0 0 1 1  1 0 0 1 0.1  2 0  3 1 0.2  8 1 0.4 ";
    // Colours are stored as 0 to 255 and written as fractions: 51 / 255 = 0.2, and likewise 0.4,
    // 0.6 and 0.8 for the rest.
    const std::string colour = " 1 0  0 1 51 102 153 204";
    const std::string colourBlock = "[ keys 1 0 1 -1 -1 0.2 0.4 0.6 0.8 ]";
    // A channel that is present in the text keeps its own keys: the format-10 expansion starts at
    // frame 3 and gets no key at frame 0, unlike the filled-in ones.
    ExpectWrittenLines({
        {"depth before format 9 grew toward the viewer", 8, "depth 1 0  0 1 3",
         {{"translation", "\ttranslation [ keys 1 0 1 -1 -1 0 0 -3 ]"}}},
        {"depth from format 9", 9, "depth 1 0  0 1 3", {{"translation", "\ttranslation [ keys 1 0 1 -1 -1 0 0 3 ]"}}},
        {"a format-9 shadow has no expansion", 9, shadow + colour,
         {{"layer_shadow_expansion", "\tlayer_shadow_expansion [ keys 2 0 1 -1 -1 0 8 1 -1 -1 0 ]"},
          {"layer_shadow_color", "\tlayer_shadow_color " + colourBlock}}},
        {"a format-10 shadow reads its expansion", 10, shadow + " 1 0  3 2 0.3" + colour,
         {{"layer_shadow_expansion", "\tlayer_shadow_expansion [ keys 1 3 2 -1 -1 0.3 ]"},
          {"layer_shadow_color", "\tlayer_shadow_color " + colourBlock}}},
        {"a format-9 shading has no contraction", 9, shading + colour,
         {{"layer_shading_contraction", "\tlayer_shading_contraction [ keys 3 0 1 -1 -1 0 3 1 -1 -1 0 8 1 -1 -1 0 ]"},
          {"layer_shading_color", "\tlayer_shading_color " + colourBlock}}},
        {"a format-10 shading reads its contraction", 10, shading + " 1 0  0 1 0.3" + colour,
         {{"layer_shading_contraction", "\tlayer_shading_contraction [ keys 1 0 1 -1 -1 0.3 ]"},
          {"layer_shading_color", "\tlayer_shading_color " + colourBlock}}},
    });
}

// The fields are set directly, without a block, because the rule belongs to the writing side.
TEST(LegacyLayerBlock, WritesAMaskingModeFromTheFlagUntilOneIsSet)
{
    struct MaskingCase {
        // Counts just while no mode is set, and is written inverted: not maskable gives 1,
        // maskable gives 0.
        bool maskable;
        // -1 stands for no mode set. Any other mode tested here is written as it is and wins over
        // the flag, so a layer that is not maskable but has mode 0 writes 0.
        int32_t mode;
        const char* line;
    };
    const MaskingCase cases[] = {
        {false, -1, "\tmasking 1"}, {true, -1, "\tmasking 0"}, {true, 3, "\tmasking 3"}, {false, 0, "\tmasking 0"},
    };
    for (const MaskingCase& c : cases) {
        LegacyLayer layer;
        layer.fMaskable = c.maskable;
        layer.fMaskingMode = c.mode;
        EXPECT_EQ(test::WrittenLine(test::WrittenValues(layer), "masking"), c.line) << c.maskable << " " << c.mode;
    }
}

TEST(LegacyLayerBlock, ReadsToItsEndWordOrTheEndOfTheText)
{
    struct ReadCase {
        const char* what;
        const char* text;
        // The word that follows once Load has returned, which shows how far the block was read.
        const char* nextWord;
    };
    // Each block sets render_only and leaves visible as it is.
    const ReadCase cases[] = {
        {"the end word ends the block", "render_only true\nend_layer\nvisible false", "visible"},
        {"the end of the text ends it", "render_only true\n", ""},
        {"a word that is no keyword skips its line only", "bogus 1 visible false\nrender_only true\nend_layer", ""},
        {"braces are words like any other", "{ visible false\nrender_only true\n}\nend_layer", ""},
        {"a comment runs to its line end", "# visible false\nrender_only true # visible false\nend_layer", ""},
        {"a comment may end the text", "render_only true\n# a note", ""},
        {"a word that is no keyword may end the text", "render_only true\nbogus", ""},
    };
    // The texts place "visible false" where it must not take effect: after the end word, behind an
    // unknown word, behind a brace or in a comment. If one of them were read as a keyword,
    // fVisible would turn false.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        LegacyLayer layer;
        QV_MemStream stream;
        test::FillStream(stream, c.text, 10);
        // A closing brace does not end the block. If it did, the next word in the brace case would
        // be end_layer.
        ASSERT_TRUE(layer.Load(stream));
        EXPECT_TRUE(layer.fRenderOnly);
        EXPECT_TRUE(layer.fVisible);
        char next[64] = "";
        stream.ReadWord(sizeof next, next);
        EXPECT_STREQ(next, c.nextWord);
        // Skipping an unknown word is not an error, so the stream must hold no message afterwards.
        EXPECT_TRUE(stream.ErrorText().IsEmpty());
    }
}

// Load assigns values as it reads them, so a failed load leaves a partly filled layer instead of
// restoring the old one. A caller must not take false to mean that nothing changed.
TEST(LegacyLayerBlock, FailsAtAValueThatCannotBeReadKeepingWhatCameBefore)
{
    LegacyLayer layer;
    EXPECT_FALSE(test::LoadLayer(layer,
                                 "name \"Arm\"\nvisible 0\norigin 1.5 x\nrender_only true\n"));
    EXPECT_STREQ(layer.fName.Buffer(), "Arm");
    EXPECT_FALSE(layer.fVisible);
    // The x of the origin was stored before its y failed to parse.
    EXPECT_FLOAT_EQ(layer.fOrigin.x, 1.5f);
    // This line comes after the bad origin, so it was not reached and the flag keeps its default.
    EXPECT_FALSE(layer.fRenderOnly);

    // A cut channel keeps the keys it read; a flag must be one of its four words.
    LegacyLayer cut;
    // The channel announces two keys but the text stops after the second key's frame number. The
    // first key, x 5 and y 6, stays in the channel although the load fails.
    EXPECT_FALSE(test::LoadLayer(cut, "translation 2 0  0 1 5 6  10"));
    EXPECT_EQ(cut.fTranslation.GetValue(0).x, 5.0f);
    // 255 characters is the longest name that is accepted; one more, first in the failing list
    // below, is refused rather than cut short.
    const std::string longest(255, 'n');
    LegacyLayer named;
    ASSERT_TRUE(test::LoadLayer(named, "name \"" + longest + "\""));
    EXPECT_EQ(std::string(named.fName.Buffer()), longest);
    // Besides the long name, these are a flag word that is not accepted, a name without quotes, a
    // bone that is no number, effect blocks that stop after one or two channels, a keyword with
    // nothing behind it and a key without its value.
    const std::string failing[] = {"name \"" + longest + "n\"", "visible yes", "name Arm", "parent_bone x", "layer_shadow 1 0 0 1 true",
                             "motion_blur 1 0 0 1 true 1 0 0 1 2", "hsv_image", "depth 1 0 0 1"};
    for (const std::string& text : failing) {
        LegacyLayer layer;
        EXPECT_FALSE(test::LoadLayer(layer, text)) << text;
    }
}

// A relative name is joined to the folder of the file being read, even with a forward slash inside
// it. A path that contains a backslash or starts with a slash is kept as written. A memory stream
// has no folder, so there the text stays unchanged in every case.
TEST(LegacyLayerBlock, KeepsAnHsvImageBesideTheDocumentFileOnly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("doc.kavo");
    struct PathCase {
        const char* text;
        std::string fromFile;
    };
    const PathCase cases[] = {
        {"a.png", folder.Join("a.png")},
        {"sub/a.png", folder.Join("sub/a.png")},
        {"images\\a.png", "images\\a.png"},
        {"/elsewhere/a.png", "/elsewhere/a.png"},
        {"", ""},
    };
    for (const PathCase& c : cases) {
        const std::string block = std::string("hsv_image \"") + c.text + "\"\nend_layer\n";
        // The same file is rewritten for each case, so the folder that names are joined to stays
        // the same.
        test::WriteFile(path, block);
        QV_FileStream file;
        ASSERT_EQ(file.Open(path.c_str(), true), 0);
        file.SetVersion(10);
        LegacyLayer fromFile;
        ASSERT_TRUE(fromFile.Load(file));
        EXPECT_EQ(std::string(fromFile.fHsvImage.Buffer()), c.fromFile);

        // The same block from memory is the counterpart: it shows that the joining comes from the
        // file stream and not from the keyword itself.
        LegacyLayer fromMemory;
        ASSERT_TRUE(test::LoadLayer(fromMemory, block));
        EXPECT_STREQ(fromMemory.fHsvImage.Buffer(), c.text);
    }
}

// A failed write must end the output for good. If the layer went on after a refused piece, a later
// and shorter piece could still fit the budget and leave a gap in the text.
TEST(LegacyLayerBlock, StopsWritingOnceTheStreamFails)
{
    // A stream whose writes fail once it holds the budget, as a full disk does.
    class FullStream : public QV_MemStream {
    public:
        // Opens the memory stream itself, since it is filled by the layer and not through
        // FillStream.
        explicit FullStream(int64_t budget) : fBudget(budget) { Open(0); }
        // A piece is taken whole or not at all. With a budget of 40 and 35 bytes held, a piece of
        // 10 is refused and sets the error flag, yet a piece of 5 after it would be stored.
        int32_t Write(const void* bytes, int32_t n) override
        {
            if (Size() + n > fBudget) {
                fWriteError = true;
                return 0;
            }
            return QV_MemStream::Write(bytes, n);
        }

    private:
        int64_t fBudget;
    };
    // The block has several keys per channel and a key beyond the cycle, so writing has loops and
    // added keys to break off from.
    const char* block = "alpha 2 5  0 1 255  9 0 0\ntranslation 2 0  0 1 1 1  4 1 2 2\nscale 1 0  0 1 2 2";
    LegacyLayer whole;
    ASSERT_TRUE(test::LoadLayer(whole, block));
    const std::string full = test::WrittenValues(whole);
    // Budget 0 refuses the first byte, and the others stop the text further along. They all have
    // to be smaller than the full text, or no write would fail.
    for (int64_t budget : {int64_t{0}, int64_t{1}, int64_t{40}, int64_t{333}, int64_t{900}}) {
        LegacyLayer layer;
        // A new layer for each budget, so that an earlier broken write cannot influence this one.
        ASSERT_TRUE(test::LoadLayer(layer, block));
        FullStream stream(budget);
        layer.WriteValues(stream);
        EXPECT_TRUE(stream.HasWriteError());
        std::string text(static_cast<size_t>(stream.Size()), '\0');
        // Writing leaves the position at the end, so it has to go back before the bytes can be
        // read.
        stream.Rewind();
        stream.Read(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_LE(static_cast<int64_t>(text.size()), budget);
        // Comparing just as many characters as were written tests for a prefix: a skipped piece in
        // the middle would shift what follows and fail here.
        EXPECT_EQ(full.compare(0, text.size(), text), 0) << "what was written is the start of the lines";
    }
}
