// The audio layer's block: its lines and their order, the text line that carries the closing
// brace, reading back, loading the sound while reading, and the failure texts.
#include "lib_kavo/layers/audio/audiolayer.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Saves audio layers to block text and loads such text back. In the memory tests ToMemory writes a
// layer and Load fills a fresh stream, so Error() speaks of the latest load alone. Reading a block
// also opens the sound it names, so the tests that need samples write a real file into the
// fixture's temporary folder first. File streams have a test of their own, since they store the
// sound's path relative to the document. The last test feeds damaged copies of a good block
// through loading, playback questions and saving.
class AudioBlockTest : public test::LayerBlockTest {
protected:
    // A block of the audio values alone, as the text after the generic part.
    static std::string AudioBlock(const std::string& body) { return "{\n### audio layer values\n" + body + "}\n"; }

    // Writes 800 mono samples at 8000 Hz, a tenth of a second, and gives the full path. EXPECT is
    // used because ASSERT would need a function that returns void.
    std::string Sound(const char* name)
    {
        const std::string path = fFolder.Join(name);
        EXPECT_TRUE(test::WriteSoundFile(path, 8000, 1, std::vector<float>(800, 0.5f)));
        return path;
    }

    test::TempFolder fFolder{"velmo_audioblock"};
};

} // namespace

TEST_F(AudioBlockTest, TheAudioLinesFollowTheGenericValuesAndTheTextLineCarriesTheClosingBrace)
{
    AudioLayer layer;
    layer.SetName("Voice");
    layer.SetAudioFile("/sounds/voice.wav", false);
    layer.SetSpatialPositioning(false);
    layer.fAudioLevel.SetValue(12, 0.25f);
    layer.fJumpToFrame.SetValue(30, 120.0f);
    layer.SetAudioText("rest etc");

    const std::string text = ToMemory(layer);
    const std::vector<std::string> lines = test::Lines(text);
    // Gives the index of the first line that matches exactly, or -1. In the order loop below a
    // missing line therefore fails too, as -1 is not greater than the starting value of -1.
    auto at = [&lines](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                return static_cast<int>(i);
        }
        return -1;
    };
    ASSERT_EQ(lines.front(), "{");
    // The blank after audio_text belongs to the line: Lines strips leading tabs and a CR but
    // leaves trailing blanks.
    const char* order[] = {"### generic layer values", "### audio layer values", "audio_file \"/sounds/voice.wav\"",
                           "spatial_positioning false", "audio_level", "audio_jump", "audio_text "};
    int previous = -1;
    for (const char* line : order) {
        const int found = at(line);
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    EXPECT_EQ(lines[at("### audio layer values") - 1], "") << "an empty line after the generic values";
    EXPECT_EQ(lines[at("audio_level") + 1], "[");
    EXPECT_EQ(lines[at("audio_jump") + 1], "[");
    EXPECT_EQ(lines[at("audio_text ") + 1], "\"rest etc\"}");
    EXPECT_EQ(at("audio_text ") + 2, static_cast<int>(lines.size())) << "the block ends there";
    // Looked up in the raw text because Lines removes the tabs. At the outermost level the brace's
    // own indentation is zero tabs, so it touches the closing quote; one level deeper a tab stands
    // between them.
    EXPECT_NE(text.find("\taudio_text \n\t\"rest etc\"}\n"), std::string::npos);

    // Nested one level, the brace follows the enclosing level's indentation.
    EXPECT_NE(ToMemory(layer, 1).find("\t\taudio_text \n\t\t\"rest etc\"\t}\n"), std::string::npos);
}

TEST_F(AudioBlockTest, ABlockReadsBackIntoTheSameLayerAndLoadsItsSoundAtOnce)
{
    const std::string sound = Sound("line.wav");
    AudioLayer layer;
    layer.SetName("Line");
    ASSERT_EQ(layer.SetAudioFile(sound.c_str(), false), 0);
    layer.SetSpatialPositioning(false);
    layer.fAudioLevel.SetValue(12, 0.25f);
    layer.fJumpToFrame.SetValue(30, 120.0f);
    layer.SetAudioText("MBP etc O E");
    layer.ActivatePose("wave", true);
    layer.ActivatePose(nullptr, false);

    const std::string text = ToMemory(layer);
    AudioLayer back;
    // The target gets an action of its own first, so the check at the end can tell a cleared list
    // from a merged one.
    back.ActivatePose("old", true);
    back.ActivatePose(nullptr, false);
    ASSERT_TRUE(Load(back, text)) << Error();
    // Saving the copy again and comparing whole texts also covers written values that have no
    // check of their own below.
    EXPECT_EQ(ToMemory(back), text);
    EXPECT_EQ(back.name, "Line");
    EXPECT_STREQ(back.AudioFile().Buffer(), sound.c_str());
    ASSERT_NE(back.LoadedSound(), nullptr) << "the sound is loaded while reading";
    EXPECT_EQ(back.LoadedSound()->fFrames, 800);
    EXPECT_FALSE(back.SpatialPositioning());
    // The key a new layer has at frame 0, plus the one set at frame 12. Reading must not add a
    // further one.
    EXPECT_EQ(back.fAudioLevel.CountKeys(), 2);
    EXPECT_FLOAT_EQ(back.fAudioLevel.GetValue(12), 0.25f);
    EXPECT_FLOAT_EQ(back.fJumpToFrame.GetValue(30), 120.0f);
    EXPECT_EQ(back.AudioText(), "MBP etc O E");
    EXPECT_FALSE(back.HasPose("old")) << "reading starts without actions";

    // Keywords that are absent keep the defaults; a file without sound keeps its path.
    AudioLayer sparse;
    // The file none.wav does not exist, yet the load has to succeed: a sound that cannot be opened
    // is not a read error, so a document survives a lost file.
    ASSERT_TRUE(Load(sparse, AudioBlock("audio_file \"" + fFolder.Join("none.wav") + "\"\n"))) << Error();
    EXPECT_STREQ(sparse.AudioFile().Buffer(), fFolder.Join("none.wav").c_str());
    EXPECT_EQ(sparse.LoadedSound(), nullptr);
    EXPECT_TRUE(sparse.SpatialPositioning());
    EXPECT_FLOAT_EQ(sparse.fAudioLevel.GetValue(0), 1.0f);
    EXPECT_TRUE(sparse.AudioText().IsEmpty());
    EXPECT_TRUE(sparse.fTranslation.CountKeys() == 1) << "generic keywords are optional too";

    // Comments and an empty text.
    AudioLayer commented;
    // AudioBlock puts its brace straight after the body, so this body without a final newline ends
    // in two quotes and the brace, the form the writer gives an empty text.
    ASSERT_TRUE(Load(commented, AudioBlock("# a note\naudio_text \n\"\""))) << Error();
    EXPECT_TRUE(commented.AudioText().IsEmpty());
}

TEST_F(AudioBlockTest, AFileStreamStoresTheSoundBesideTheDocumentRelatively)
{
    const std::string sound = Sound("beside.wav");
    AudioLayer layer;
    ASSERT_EQ(layer.SetAudioFile(sound.c_str(), false), 0);
    const std::string documentPath = fFolder.Join("scene.velm");
    {
        // The inner scope destroys the writing stream before the document is read back from the
        // same path.
        QV_FileStream out;
        ASSERT_EQ(out.Open(documentPath.c_str(), false), 0);
        out.SetVersion(32);
        layer.Save(out);
    }
    // Sound and document share a folder, so the relative path is the bare file name. Loading has
    // to turn it back into the full path, which is compared below.
    EXPECT_TRUE(test::HasLine(test::ReadFile(documentPath), "audio_file \"beside.wav\""));
    QV_FileStream in;
    ASSERT_EQ(in.Open(documentPath.c_str(), true), 0);
    in.SetVersion(32);
    AudioLayer back;
    ASSERT_TRUE(back.Load(in)) << in.ErrorText().Buffer();
    EXPECT_STREQ(back.AudioFile().Buffer(), sound.c_str());
    EXPECT_NE(back.LoadedSound(), nullptr);
}

TEST_F(AudioBlockTest, ReadFailuresNameTheLayersSourceAndTheSiteOfEachValue)
{
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"an unquoted path", AudioBlock("audio_file /a.wav\n"), test::ReadError("audiolayer", 3, 79)},
        {"a flag that is no flag", AudioBlock("spatial_positioning maybe\n"), test::ReadError("audiolayer", 3, 84)},
        {"an unquoted text", AudioBlock("audio_text \nhello}\n"), test::ReadError("audiolayer", 4, 90)},
        {"a block that stops short", "{\n### audio layer values\nspatial_positioning true\n",
         test::ReadError("audiolayer", 4, 65)},
        // A channel block reports its own failure first, and the first one stays.
        {"a level that is no channel", AudioBlock("audio_level\nloud\n"), "Unknown keyword: loud at line 4"},
        {"a jump that is no channel", AudioBlock("audio_jump\n[\nkeys x\n"), test::ReadError("animval", 5, 52)},
    };
    for (const Case& c : cases) {
        AudioLayer layer;
        EXPECT_FALSE(Load(layer, c.text)) << c.what;
        EXPECT_EQ(Error(), c.error) << c.what;
    }

    AudioLayer layer;
    // The flag is true in a new layer, so finding it false afterwards proves the line before the
    // unknown keyword took effect. A failed load is not rolled back.
    EXPECT_FALSE(Load(layer, AudioBlock("spatial_positioning false\naudio_volume 2\n")));
    EXPECT_EQ(Error(), "Unknown keyword: audio_volume at line 4");
    EXPECT_FALSE(layer.SpatialPositioning()) << "what was read before stays";
}

TEST_F(AudioBlockTest, DamagedBlocksNeverCrashOrHangAndFailWithASoundText)
{
    AudioLayer layer;
    layer.SetName("Voice");
    // A real sound, so copies whose path line is intact load samples and the loudness and length
    // questions have data to work on.
    ASSERT_EQ(layer.SetAudioFile(Sound("voice.wav").c_str(), false), 0);
    layer.fAudioLevel.SetValue(12, 0.25f);
    layer.fJumpToFrame.SetValue(10, 100.0f);
    layer.fJumpToFrame.SetValue(30, 5.0f);
    // The last key cycles 4 frames back, so frames after 30 repeat 26 to 30: frame 31 is 26 again
    // and frame 40 is 30. Damage to these numbers then reaches the cycle arithmetic.
    layer.fJumpToFrame.SetKeyInterp(30, INTERP_CYCLE, 4.0f, -1.0f);
    layer.SetAudioText("hello there");
    const std::string original = ToMemory(layer);
    // The three functions make a fresh layer, read the damaged text into it, and use the layer as
    // playback and saving would.
    test::HostileReader<AudioLayer> reader{
        [] { return std::make_unique<AudioLayer>(); },
        [](AudioLayer& audio, QV_IoStream& stream) { return audio.Load(stream); },
        [](AudioLayer& audio) {
            audio.SetCurFrame(31);
            // Frames before the start, around the first keys, inside the cycle and at the largest
            // int32_t, where adding to the frame could overflow.
            for (int32_t frame : {-5, 0, 1, 11, 40, INT32_MAX}) {
                audio.FrameToAudioTime(frame, 1.0f / 24.0f);
                audio.GetAudioLevel(frame);
                audio.GetStereoPosition(frame);
            }
            audio.MaxAmplitude();
            audio.LayerDuration();
            // Values that came out of a damaged text must also survive being written again.
            test::WrittenText([&audio](QV_IoStream& stream) { audio.Save(stream); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 39, 400, 60, 200));
}
