// The older document: its header and document block, the top-level layers and the selection, the
// current text it writes, and its way in through the document reader.
#include "legacy/document/legacydocument.h"

#include <gtest/gtest.h>

#include <string>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "tests/legacy/document/document_fixtures.h"

namespace {

using test::kLegacyHead;

// A failed conversion is recorded without stopping the test, since EXPECT_TRUE is not fatal: the
// caller still gets whatever the converter left in out, and its own comparisons then report as
// well.
std::string Converted(const std::string& text)
{
    std::string out;
    EXPECT_TRUE(test::ConvertText(text, out)) << text;
    return out;
}

// For input that may be refused: the outcome is handed back instead of being checked, so a failure
// can be the expected result.
bool Reads(const std::string& text)
{
    std::string out;
    return test::ConvertText(text, out);
}

// The line of the text that begins with the keyword and a blank, without its line end.
std::string LineOf(const std::string& text, const std::string& keyword)
{
    // The blank closes the keyword, so a search for "fps" cannot stop at a longer word that starts
    // with the same letters.
    const std::string start = keyword + " ";
    // The line end in front ties the match to the start of a line, and the + 1 steps over it. A
    // keyword on the very first line of the text is therefore not found. The rfind is just a test
    // for presence; the position comes from find, the first match.
    const size_t at = text.rfind("\n" + start) != std::string::npos ? text.find("\n" + start) + 1 : std::string::npos;
    // An absent keyword gives an empty string, which fails the caller's comparison readably;
    // substr from npos would throw instead.
    if (at == std::string::npos)
        return std::string();
    // On a last line without a line end, find gives npos and the count becomes huge, which substr
    // cuts down to the end of the text.
    return text.substr(at, text.find('\n', at) - at);
}

// A top-level vector layer of that name, optionally hidden.
std::string Layer(const std::string& name, bool visible = true)
{
    // The visible line is written for hidden layers alone; a shown layer relies on the reader's
    // default.
    return "layer 1\nname \"" + name + "\"\n" + (visible ? "" : "visible false\n") + "end_layer\n";
}

// The full text expected from a document without layers or values. It is compared as a whole, so
// the order of lines, the blank after depth_of_field and the line break behind it all count. The
// version is 11 whatever format was read, and the range ends at 240 because nothing is animated.
const std::string kDocumentLines =
    "application/x-vnd.qv_kavodoc\nversion 11\ndimensions 320 240\nframe_range 1 240\nfps 24\n"
    "back_color 255 255 255 255\nnoise_grain 0\nallow_3d true\ndepth_sort false\ndistance_sort false\n"
    "depth_of_field \nfalse 2 1 0.05\nsoundtrack \"\"\ncamera_track [ keys 1 0 1 -1 -1 0 0 1.7321 ]\n"
    "camera_zoom [ keys 1 0 1 -1 -1 1 ]\ncamera_roll [ keys 1 0 1 -1 -1 0 ]\n"
    "camera_pan_tilt [ keys 1 0 1 -1 -1 0 0 ]\n";

TEST(LegacyDocument, AnEmptyDocumentWritesTheDocumentLinesWithTheNewDocumentRange)
{
    // The explicit version 10 line must give the same text as the bare header read below, which
    // pins 10 as the default format.
    EXPECT_EQ(Converted(std::string(kLegacyHead) + "version 10\n"), kDocumentLines);
    LegacyDocument record;
    QV_MemStream stream;
    test::ReadRecord(record, stream, kLegacyHead);
    EXPECT_FALSE(record.fFailed) << "the header alone is a document";
    EXPECT_EQ(record.fLayerCount, 0);
    EXPECT_EQ(record.fCurLayer, nullptr);
    EXPECT_EQ(stream.Version(), 10) << "without a version line the layers read as format 10";
    EXPECT_EQ(test::WrittenDocument(record), kDocumentLines);

    // Any animation sets the end.
    const std::string keyed = Converted(std::string(kLegacyHead) + "camera_scale 2 0  0 1 1  36 1 2\n");
    // The end comes from the last key, 36, and so drops below the 240 of a document without
    // animation.
    EXPECT_EQ(LineOf(keyed, "frame_range"), "frame_range 1 36");
    // The old key is frame, code, value; the written one has two -1 fields between code and value,
    // so "36 1 2" becomes "36 1 -1 -1 2".
    EXPECT_EQ(LineOf(keyed, "camera_zoom"), "camera_zoom [ keys 2 0 1 -1 -1 1 36 1 -1 -1 2 ]");
}

TEST(LegacyDocument, DocumentValuesAreReadAndWrittenUnderTheCurrentKeywords)
{
    // Flags may be digits, as in distance_sort 1, but are written as words. camera_rotation comes
    // out as camera_roll and camera_pitch_yaw as camera_pan_tilt, with their values unchanged.
    const std::string written =
        Converted(std::string(kLegacyHead) + "dimensions 640 480\nfps 29.5\nback_color 300 -5 7 128\n"
                                             "noise_grain 3\ndistance_sort 1\ndepth_of_field true 3 1.5 0.25\n"
                                             "camera_rotation 1 0  0 1 0.5\ncamera_pitch_yaw 1 0  0 1 0.1 0.2\n");
    EXPECT_NE(written.find("dimensions 640 480\n"), std::string::npos);
    EXPECT_NE(written.find("fps 29.5\n"), std::string::npos);
    EXPECT_NE(written.find("back_color 255 0 7 128\n"), std::string::npos) << "each colour part is clamped";
    EXPECT_NE(written.find("noise_grain 3\n"), std::string::npos);
    EXPECT_NE(written.find("distance_sort true\n"), std::string::npos);
    EXPECT_NE(written.find("depth_of_field \ntrue 3 1.5 0.25\n"), std::string::npos);
    EXPECT_NE(written.find("camera_roll [ keys 1 0 1 -1 -1 0.5 ]\n"), std::string::npos);
    EXPECT_NE(written.find("camera_pan_tilt [ keys 1 0 1 -1 -1 0.1 0.2 ]\n"), std::string::npos);
}

TEST(LegacyDocument, CameraTranslationIsNegatedInXAndYAndPositionIsKept)
{
    struct Case {
        const char* lines;
        const char* track;
    };
    // At format 8 a translation key holds two numbers, and the third is filled with the camera's
    // starting 1.7321. The key "10 0 1 2" thus joins the initial key at frame 0 as -1 -2 1.7321,
    // making two keys. From format 9 the third number is read and keeps its sign: "5 1 -4 0.5 2"
    // gives 4 -0.5 2. camera_position is copied unnegated in both formats tried.
    const Case cases[] = {
        {"version 8\ncamera_translation 1 0  10 0 1 2\n",
         "camera_track [ keys 2 0 1 -1 -1 0 0 1.7321 10 0 -1 -1 -1 -2 1.7321 ]"},
        // A key at frame 0 takes the initial key's place, with its code.
        {"version 8\ncamera_translation 1 0  0 2 3 4\n", "camera_track [ keys 1 0 2 -1 -1 -3 -4 1.7321 ]"},
        {"version 9\ncamera_translation 1 0  0 1 1 2 3\n", "camera_track [ keys 1 0 1 -1 -1 -1 -2 3 ]"},
        {"version 10\ncamera_translation 2 0  0 1 1 2 3  5 1 -4 0.5 2\n",
         "camera_track [ keys 2 0 1 -1 -1 -1 -2 3 5 1 -1 -1 4 -0.5 2 ]"},
        {"version 8\ncamera_position 1 0  0 1 1 2 3\n", "camera_track [ keys 1 0 1 -1 -1 1 2 3 ]"},
        {"version 10\ncamera_position 1 0  0 1 1 2 3\n", "camera_track [ keys 1 0 1 -1 -1 1 2 3 ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineOf(Converted(kLegacyHead + std::string(c.lines)), "camera_track"), c.track) << c.lines;
    EXPECT_FALSE(Reads(std::string(kLegacyHead) + "version 9\ncamera_translation 1 0  0 1 1 2\n"))
        << "from format 9 the channel holds three numbers a key";
}

TEST(LegacyDocument, TheVersionLineSetsTheFormatAndRefusesNewerOnes)
{
    // Format 8 leaves allow_3d off, while the format 10 document above has it on without asking.
    const std::string old = Converted(std::string(kLegacyHead) + "version 8\n");
    EXPECT_NE(old.find("allow_3d false\ndepth_sort false\n"), std::string::npos);
    // Order matters here: the version 8 line puts depth_sort back to false although it was set
    // before, and allow_3d, set after that line, keeps its value.
    const std::string back = Converted(std::string(kLegacyHead) + "depth_sort true\nversion 8\nallow_3d true\n");
    EXPECT_NE(back.find("allow_3d true\ndepth_sort false\n"), std::string::npos);
    // With version 9 a depth_sort that follows the line is kept, and allow_3d is on by default.
    EXPECT_NE(Converted(std::string(kLegacyHead) + "version 9\ndepth_sort true\n").find("allow_3d true\ndepth_sort true\n"),
              std::string::npos);
    // A second version line is checked like the first, so an accepted 10 does not let a later 11
    // through.
    EXPECT_FALSE(Reads(std::string(kLegacyHead) + "version 10\ndimensions 10 10\nversion 11\n"));
    EXPECT_FALSE(Reads(std::string(kLegacyHead) + "version ten\n"));
}

TEST(LegacyDocument, TheSelectedLayerIsChosenAndMadeVisible)
{
    struct Case {
        const char* name;
        std::string layers;
        int32_t selected;
    };
    // An index past the end falls back to the last layer: 5 with three layers selects 2. A
    // negative index counts as no index, and then the highest visible layer is taken, or layer 0
    // if none is visible. Several expected layers start out hidden, so the visibility check below
    // has something to prove.
    const Case cases[] = {
        {"an index past the last", Layer("a", false) + Layer("b", false) + Layer("c", false) + "selected_layer 5\n", 2},
        {"an index in the list", Layer("a") + Layer("b", false) + Layer("c") + "selected_layer 1\n", 1},
        {"only the bottom one visible", Layer("a") + Layer("b", false) + Layer("c", false), 0},
        {"the topmost visible one", Layer("a") + Layer("b") + Layer("c", false), 1},
        {"none visible", Layer("a", false) + Layer("b", false) + Layer("c", false), 0},
        {"a negative index", Layer("a") + Layer("b") + Layer("c", false) + "selected_layer -4\n", 1},
    };
    for (const Case& c : cases) {
        LegacyDocument record;
        QV_MemStream stream;
        test::ReadRecord(record, stream, kLegacyHead + c.layers);
        ASSERT_FALSE(record.fFailed) << c.name;
        // This has to be fatal, because the next check goes through fCurLayer and would crash on
        // null.
        ASSERT_EQ(record.fCurLayer, record.fLayers[c.selected].get()) << c.name;
        EXPECT_TRUE(record.fCurLayer->fVisible) << c.name;
        for (int32_t i = 0; i < record.fLayerCount; ++i)
            EXPECT_EQ(record.fLayers[i]->fDocument, &record) << c.name;
    }
}

TEST(LegacyDocument, HoldsAtMost127TopLevelLayers)
{
    // Type 9 is no known kind, yet such blocks still count towards the limit as plain layers.
    std::string text = kLegacyHead;
    for (int32_t i = 0; i < 127; ++i)
        text += "layer 9\nend_layer\n";
    LegacyDocument record;
    QV_MemStream stream;
    test::ReadRecord(record, stream, text);
    EXPECT_FALSE(record.fFailed);
    EXPECT_EQ(record.fLayerCount, 127);
    // The 128th layer fails the whole document; it is not silently dropped.
    EXPECT_FALSE(Reads(text + "layer 1\nend_layer\n"));
}

TEST(LegacyDocument, ASoundtrackBesideTheFileIsJoinedToItsFolder)
{
    test::TempFolder folder("velmo_legacydoc");
    struct Case {
        const char* written;
        std::string read;
    };
    // Relative names are joined to the folder of the document, with or without a subfolder in
    // them. A path with a drive letter is left alone, and an empty name stays empty instead of
    // turning into the folder itself.
    const Case cases[] = {
        {"a.wav", folder.Join("a.wav")},
        {"sub/a.wav", folder.Join("sub/a.wav")},
        {"C:\\snd\\b.wav", "C:\\snd\\b.wav"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Join("song.kavo");
        test::WriteFile(path, std::string(kLegacyHead) + "soundtrack \"" + c.written + "\"\n");
        std::string converted;
        ASSERT_TRUE(test::ConvertFile(path, converted)) << c.written;
        EXPECT_EQ(LineOf(converted, "soundtrack"), "soundtrack \"" + c.read + "\"");
    }
    EXPECT_EQ(LineOf(Converted(std::string(kLegacyHead) + "soundtrack \"a.wav\"\n"), "soundtrack"), "soundtrack \"a.wav\"")
        << "from memory there is no folder";
}

TEST(LegacyDocument, UnknownWordsAndCommentsArePassedOverAndABadStartFails)
{
    // The unknown keyword must take its three values with it, and the fps inside the comment must
    // not replace the 30 read before it.
    const std::string passed = Converted(std::string(kLegacyHead) + "lighting 1 2 \"x\"\nfps 30\n"
                                                                    "# fps 12 would be read\nnoise_grain 4\n");
    EXPECT_NE(passed.find("fps 30\n"), std::string::npos);
    EXPECT_NE(passed.find("noise_grain 4\n"), std::string::npos);
    // If the lone mark swallowed the following line too, noise_grain would come out as 0.
    EXPECT_NE(Converted(std::string(kLegacyHead) + "fps 30\n#\nnoise_grain 4\n").find("noise_grain 4\n"),
              std::string::npos)
        << "a bare comment mark skips its own line only";
    // A comment on the last line, without a line end, ends the file.
    EXPECT_NE(Converted(std::string(kLegacyHead) + "fps 30\n# the end").find("fps 30\n"), std::string::npos);

    // The type line has to come first: blank text, a different type, a missing type and even a
    // leading comment are all refused.
    for (const char* text : {"", " \n", "application/x-vnd.qv_other\nversion 10\n", "version 10\n",
                             "# a comment first\napplication/x-vnd.qv_kavodoc\n"})
        EXPECT_FALSE(Reads(text)) << text;
    // Each entry breaks one rule: a wrong kind of value, too few numbers, a size or rate that is
    // not positive, an unquoted name, or a channel announcing two keys and holding one. The last
    // entry shows that a fault inside a layer fails the document around it.
    for (const char* values : {"fps x\n", "dimensions 1\n", "back_color 1 2 3\n", "allow_3d maybe\n",
                               "depth_of_field true 1 2\n", "dimensions 0 240\n", "dimensions 320 -1\n", "fps 0\n", "fps -24\n", "soundtrack a.wav\n", "camera_scale 2 0  0 1 1\n",
                               "selected_layer x\n", "layer x\n", "layer 1\nname \"x\"\ndepth 1 0  0 1 y\n"})
        EXPECT_FALSE(Reads(kLegacyHead + std::string(values))) << values;
}

TEST(LegacyDocument, APlainLayerBecomesAnEmptyVectorLayerKeepingItsNameAndPlace)
{
    const std::string written = Converted(std::string(kLegacyHead) + "layer 9\nname \"Odd\"\n"
                                                                     "translation 1 0  0 1 0.5 0.25\nend_layer\n" +
                                          Layer("After"));
    KavoDoc doc;
    QV_MemStream stream;
    test::FillStream(stream, written, 32);
    ASSERT_TRUE(doc.ReadDocument(stream)) << stream.ErrorText().Buffer() << "\n" << written;
    // Fatal, since the lines below index both layers.
    ASSERT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(doc.Layer(0)->name, "Odd");
    EXPECT_EQ(doc.Layer(0)->LayerType(), LT_VECTOR);
    // The old translation has two numbers a key; the written one gets a third, here 0.
    EXPECT_NE(written.find("\ttranslation [ keys 1 0 1 -1 -1 0.5 0.25 0 ]\n"), std::string::npos) << written;
    EXPECT_EQ(doc.Layer(1)->name, "After");
}

TEST(LegacyDocument, SettingTheFrameMovesTheLayersOnlyWhenItChanges)
{
    LegacyDocument record;
    QV_MemStream stream;
    test::ReadRecord(record, stream, kLegacyHead + Layer("a") + Layer("b"));
    record.SetCurFrame(12);
    EXPECT_EQ(record.fCurFrame, 12);
    EXPECT_EQ(record.fLayers[1]->fCurFrame, 12);
    // Writing stands the layers at frame 0 and then back at the kept frame.
    test::WrittenDocument(record);
    // The frame must survive writing, or saving a record would change what it shows.
    EXPECT_EQ(record.fCurFrame, 12);
    EXPECT_EQ(record.fLayers[0]->fCurFrame, 12);
}

TEST(LegacyDocument, AMissingOrEmptyPathFails)
{
    // The result is dereferenced without a null check: failure is reported through fFailed on a
    // record that still exists.
    EXPECT_TRUE(ReadLegacyDocument("")->fFailed);
    EXPECT_TRUE(ReadLegacyDocument(nullptr)->fFailed);
    test::TempFolder folder("velmo_legacydoc");
    EXPECT_TRUE(ReadLegacyDocument(folder.Join("missing.kavo").c_str())->fFailed);
    EXPECT_TRUE(ReadLegacyDocument(folder.Path().c_str())->fFailed) << "a folder is no document";
}

} // namespace
