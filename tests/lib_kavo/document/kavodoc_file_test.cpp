// The document text: the writer's frame, the reader's versions, keywords, selection and failure
// texts, saving over an old file, and damaged documents.
#include "lib_kavo/document/kavodoc.h"

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavolegacyconverter.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test::GenericBlockLayer;

const char* const kTooNew =
    "This file is from a newer version of Velmo Studio, and cannot be opened by this version.";
const char* const kTooOld =
    "This file is from a very old version of Velmo Studio, and must be updated with the updater application.";
const char* const kLegacyFailed = "This appears to be an older Velmo Studio file, but it couldn't be opened.";

std::string Written(KavoDoc& doc, const char* comment = nullptr)
{
    return test::WrittenText([&doc, comment](QV_IoStream& stream) { EXPECT_EQ(doc.WriteDocument(stream, comment), 0); });
}

// A document with something of everything the frame holds.
void MakeFull(KavoDoc& doc)
{
    doc.SetShape(640, 360);
    doc.SetStartFrame(5);
    doc.SetEndFrame(96);
    doc.SetFps(30.0f);
    doc.SetBackCol(rgb_color{10, 20, 30, 255});
    doc.SetNoiseGrain(3);
    doc.fAllow3D = false;
    doc.fDepthSort = true;
    doc.fDistanceSort = true;
    doc.fDofEnabled = true;
    doc.fDofDistance = 3.5f;
    doc.fDofRange = 0.25f;
    doc.fDofBlur = 0.125f;
    doc.fRenderStyle = KavoRenderStyle {RS_FILL_CRAYON, RS_LINE_SKETCHY, RS_LAYER_CUTOUT, false};
    doc.fStereoMode = 2;
    doc.fStereoSeparation = 0.05f;
    doc.fExtraSwfFrame = true;
    auto* red = new K_Style;
    red->fName.Set("red");
    red->fFillCol.SetValue(0, rgb_color{255, 0, 0, 255});
    red->fFillCol.SetValue(24, rgb_color{128, 0, 0, 255});
    doc.AddStyle(red);
    auto* thin = new K_Style;
    thin->fName.Set("thin");
    thin->fDefineLineWidth = true;
    thin->fLineWidth = 0.002f;
    doc.AddStyle(thin);
    doc.fCameraTrack.SetValue(48, QV_Vector3(0.5f, 0.0f, 2.0f));
    doc.fCameraZoom.SetValue(12, 1.5f);
    doc.fCameraRoll.SetValue(36, 0.25f);
    doc.fCameraPanTilt.SetValue(60, QV_Vector2(0.1f, -0.2f));
    const char* names[] = {"bottom", "middle", "top"};
    for (const char* name : names) {
        auto* layer = new GenericBlockLayer;
        layer->SetName(name);
        layer->fTranslation.SetValue(10, QV_Vector3(1.0f, 0.0f, 0.0f));
        doc.AddLayer(layer);
    }
}

// The generic block of each top-level layer as the document holds it.
std::vector<std::string> LayerBlocks(KavoDoc& doc)
{
    std::vector<std::string> blocks;
    for (KavoLayer* layer : doc.fLayers)
        blocks.push_back(test::WrittenText([layer](QV_IoStream& stream) { layer->WriteGenericValues(stream); }));
    return blocks;
}

// The document reader's failure texts of its own.
std::vector<std::string> DocumentTexts()
{
    return {"Bad file header: ", kTooNew, kTooOld, kLegacyFailed};
}

class KavoDocFileTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedAlerts(); }
    void TearDown() override
    {
        KavoLegacyConverter::Installed = nullptr;
        ClearRecordedAlerts();
    }

    // Reads the text from a fresh memory stream into fDoc; the stream stays for its error text.
    bool Read(const std::string& text, int32_t version = 1)
    {
        fDoc = std::make_unique<KavoDoc>();
        fStream = std::make_unique<QV_MemStream>();
        test::FillStream(*fStream, text, version);
        return fDoc->ReadDocument(*fStream);
    }
    // The same through a file.
    bool ReadFile(const std::string& text)
    {
        const std::string path = fFolder.Join("read.velm");
        test::WriteFile(path, text);
        fDoc = std::make_unique<KavoDoc>();
        QV_FileStream stream;
        EXPECT_EQ(stream.Open(path.c_str(), true), 0);
        bool read = fDoc->ReadDocument(stream);
        fFileError = stream.ErrorText().Buffer();
        return read;
    }
    std::string Error() const { return fStream->ErrorText().Buffer(); }

    test::TempFolder fFolder {"velmo_docfile"};
    std::unique_ptr<KavoDoc> fDoc;
    std::unique_ptr<QV_MemStream> fStream;
    std::string fFileError;
};

const std::string kHead = "application/x-vnd.qv_kavodoc\nversion 32\n";

TEST_F(KavoDocFileTest, ANewDocumentIsWrittenAsTheFixedFrame)
{
    KavoDoc doc;
    const std::string text = Written(doc);
    const std::string expectedStart = kHead +
        "\n"
        "### static values\n"
        "dimensions 872 486\n"
        "frame_range 1 240\n"
        "fps 24\n"
        "back_color 255 255 255 255\n"
        "noise_grain 0\n"
        "allow_3d true\n"
        "depth_sort false\n"
        "distance_sort false\n"
        "depth_of_field false 2 1 0.05\n"
        "global_render_style 0 0 0 true\n"
        "stereo_mode 0\n"
        "stereo_separation -1\n"
        "extra_swf_frame false\n"
        "soundtrack \"\"\n"
        "\n"
        "### styles\n"
        "\n"
        "### animated values\n"
        "camera_track\n[";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    for (const char* line : {"camera_zoom", "camera_roll", "camera_pan_tilt"})
        EXPECT_TRUE(test::HasLine(text, line)) << line;
    const std::string end = "\n### layers\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(KavoDocFileTest, ACommentComesWithTheTimeOfWritingAndCannotBreakTheDocument)
{
    KavoDoc doc;
    const std::vector<std::string> lines = test::Lines(Written(doc, "Made by a test\nsecond line"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "### Made by a test second line");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("### Created: \\w{3} \\w{3} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}")))
        << lines[3];
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "### static values");
    EXPECT_TRUE(Read(Written(doc, "one\r\ntwo"))) << Error();

    // No comment, no comment lines at all.
    EXPECT_EQ(Written(doc, "").find("###  "), std::string::npos);
    EXPECT_EQ(Written(doc, "").find("Created"), std::string::npos);
}

TEST_F(KavoDocFileTest, StylesAndLayersFollowTheirKeywords)
{
    KavoDoc doc;
    MakeFull(doc);
    const std::string text = Written(doc);
    EXPECT_NE(text.find("\n### styles\nstyle\n\"red\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nstyle\n\"thin\"\n"), std::string::npos);
    EXPECT_NE(text.find("\n### layers\nlayer_type 1\n{\n\t### generic layer values\n"), std::string::npos);
    EXPECT_NE(text.find("\tname \"top\"\n"), std::string::npos);
    EXPECT_EQ(text.find("selected_layer"), std::string::npos) << "the visible flags carry the selection";
}

TEST_F(KavoDocFileTest, TheWriterWorksAtFrameZeroAndPutsTheDocumentBack)
{
    KavoDoc doc;
    auto* layer = new GenericBlockLayer;
    layer->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.0f));
    layer->fTranslation.SetValue(24, QV_Vector3(2.0f, 0.0f, 0.0f));
    doc.AddLayer(layer);
    doc.SetCurFrame(12);
    const KavoDoc* writingSeen = nullptr;
    int32_t frameSeen = -1;
    float positionSeen = -1.0f;
    layer->fOnSave = [&](GenericBlockLayer& saved, QV_IoStream& stream) {
        writingSeen = KavoDoc::WritingDocument(stream);
        frameSeen = saved.Document()->fCurFrame;
        positionSeen = saved.fTranslation.Value().x;
    };
    test::WrittenText([&doc](QV_IoStream& stream) {
        EXPECT_EQ(doc.WriteDocument(stream, nullptr), 0);
        EXPECT_EQ(KavoDoc::WritingDocument(stream), nullptr) << "only for the writing";
    });
    EXPECT_EQ(writingSeen, &doc);
    EXPECT_EQ(frameSeen, 0);
    EXPECT_EQ(positionSeen, 0.0f);
    EXPECT_EQ(doc.fCurFrame, 12);
    EXPECT_NEAR(layer->fTranslation.Value().x, 1.0f, 0.2f);
    layer->fOnSave = nullptr;
}

namespace {

// A hook layer, fillers, a vector layer holding a profile curve and one whose curve uses it;
// the holder's depth-first number is the number of fillers plus 1.
GenericBlockLayer* AddProfileUse(KavoDoc& doc, int32_t fillers)
{
    auto* hook = new GenericBlockLayer;
    doc.AddLayer(hook);
    for (int32_t i = 0; i < fillers; ++i)
        doc.AddLayer(new GenericBlockLayer);
    auto* holder = new MeshLayer;
    auto* user = new MeshLayer;
    doc.AddLayer(holder);
    doc.AddLayer(user);
    K_Curve* profile = test::MakeCurve(holder->fMesh, {{0, 0}, {1, 1}}, false);
    test::MakeCurve(user->fMesh, {{0, 0}, {2, 0}}, false)->SetProfileCurve(holder, profile);
    return hook;
}

// The profile layer numbers the text's curves name (curves without a profile name none).
std::vector<int32_t> ProfileLayerNumbers(const std::string& text)
{
    static const std::regex line("\\n\\t*(-?[0-9]+) 0 16\\n");
    std::vector<int32_t> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1].str()));
    return numbers;
}

} // namespace

TEST_F(KavoDocFileTest, TwoDocumentsWrittenAtOnceOnTwoThreadsEachNumberTheirOwnProfileLayers)
{
    KavoDoc first;
    KavoDoc second;
    GenericBlockLayer* firstHook = AddProfileUse(first, 0);
    GenericBlockLayer* secondHook = AddProfileUse(second, 2);

    // The second document's writing starts inside the first's and holds until the first is
    // written, so each writes its curves while the other is half written.
    std::promise<void> secondStarted;
    std::promise<void> firstWritten;
    std::shared_future<void> firstDone = firstWritten.get_future().share();
    std::string secondText;
    std::thread other;
    secondHook->fOnSave = [&](GenericBlockLayer&, QV_IoStream&) {
        secondStarted.set_value();
        firstDone.wait();
    };
    firstHook->fOnSave = [&](GenericBlockLayer&, QV_IoStream&) {
        other = std::thread([&] { secondText = Written(second); });
        secondStarted.get_future().wait();
    };
    std::string firstText = Written(first);
    firstWritten.set_value();
    other.join();

    EXPECT_EQ(ProfileLayerNumbers(firstText), (std::vector<int32_t> {1}));
    EXPECT_EQ(ProfileLayerNumbers(secondText), (std::vector<int32_t> {3}));
}

TEST_F(KavoDocFileTest, ADocumentReadBackWritesTheSameBytes)
{
    KavoDoc doc;
    MakeFull(doc);
    for (KavoLayer* layer : doc.fLayers)
        layer->visible = layer != doc.fLayers[0];
    const std::string memory = Written(doc);
    ASSERT_TRUE(Read(memory)) << Error();
    KavoDoc& back = *fDoc;
    EXPECT_EQ(back.Width(), 640);
    EXPECT_EQ(back.StartFrame(), 5);
    EXPECT_EQ(back.fFileVersion, 32);
    EXPECT_EQ(back.CountStyles(), 2);
    ASSERT_EQ(back.CountLayers(), 3);
    EXPECT_EQ(LayerBlocks(back), LayerBlocks(doc));
    EXPECT_FALSE(back.fReadError);

    // Layers come back as the kinds of their type numbers; the rest of the frame is compared
    // byte for byte with the layers left out on both sides.
    KavoDoc withoutLayers;
    MakeFull(withoutLayers);
    for (KavoLayer* layer : withoutLayers.fLayers)
        delete layer;
    withoutLayers.fLayers.clear();
    withoutLayers.RebuildLayerList();
    for (KavoLayer* layer : back.fLayers)
        delete layer;
    back.fLayers.clear();
    back.fSelLayer = nullptr;
    back.RebuildLayerList();
    EXPECT_EQ(Written(back), Written(withoutLayers));

    // The same through a file, whose line ends are CR LF.
    const std::string path = fFolder.Join("doc.velm");
    withoutLayers.SetPath(path.c_str());
    ASSERT_EQ(withoutLayers.Save(nullptr), 0);
    const std::string onDisk = test::ReadFile(path);
    EXPECT_NE(onDisk.find("version 32\r\n"), std::string::npos);
    ASSERT_TRUE(ReadFile(onDisk)) << fFileError;
    fDoc->SetPath(path.c_str());
    fs::remove(path);
    ASSERT_EQ(fDoc->Save(nullptr), 0);
    EXPECT_EQ(test::ReadFile(path), onDisk);
}

TEST_F(KavoDocFileTest, TheHeaderAndVersionDecideWhetherADocumentIsRead)
{
    EXPECT_FALSE(Read("application/x-vnd.qv_kavodog\nversion 32\n"));
    EXPECT_EQ(Error(), "Bad file header: application/x-vnd.qv_kavodog");
    EXPECT_TRUE(fDoc->fReadError);

    EXPECT_FALSE(Read("application/x-vnd.qv_kavodoc\nversion 33\n"));
    EXPECT_EQ(Error(), kTooNew);
    EXPECT_TRUE(fDoc->fReadError);
    EXPECT_FALSE(Read("application/x-vnd.qv_kavodoc\nversion 7\n"));
    EXPECT_EQ(Error(), kTooOld);

    ASSERT_TRUE(Read("application/x-vnd.qv_kavodoc\nversion 9\ndimensions 320 240\n")) << Error();
    EXPECT_EQ(fDoc->fFileVersion, 9);
    EXPECT_EQ(fStream->Version(), 9);
    EXPECT_EQ(fDoc->Width(), 320);

    EXPECT_FALSE(Read(kHead + "dimensions 1 2\nversion 32\n"));
    EXPECT_EQ(Error(), "Unknown keyword: version at line 4");

    // Without a version line the stream's own version holds.
    ASSERT_TRUE(Read("application/x-vnd.qv_kavodoc\nfps 12\n", 27)) << Error();
    EXPECT_EQ(fDoc->fFileVersion, -1);
    EXPECT_EQ(fStream->Version(), 27);
}

TEST_F(KavoDocFileTest, TheRenderStylesFlagCameWithFormat29)
{
    ASSERT_TRUE(Read("application/x-vnd.qv_kavodoc\nversion 28\nglobal_render_style 4 3 2\nstereo_mode 0\n"))
        << Error();
    EXPECT_EQ(fDoc->fRenderStyle.fFillStyle, 4);
    EXPECT_EQ(fDoc->fRenderStyle.fLineStyle, 3);
    EXPECT_EQ(fDoc->fRenderStyle.fLayerStyle, 2);
    EXPECT_TRUE(fDoc->fRenderStyle.fApplyToAll);

    ASSERT_TRUE(Read("application/x-vnd.qv_kavodoc\nversion 29\nglobal_render_style 4 3 2 false\n")) << Error();
    EXPECT_FALSE(fDoc->fRenderStyle.fApplyToAll);
    EXPECT_FALSE(Read("application/x-vnd.qv_kavodoc\nversion 29\nglobal_render_style 4 3 2\nstereo_mode 0\n"));
    EXPECT_EQ(Error(), test::ReadError("kavodoc", 4, 223));
}

// A converter that reads nothing itself and writes a fixed current text.
struct FakeLegacyRecord {
    std::string text;
};
std::string gConvertedText;
int32_t gRecordsAlive = 0;

KavoLegacyDocument* FakeRead(QV_FileStream&)
{
    if (gConvertedText.empty())
        return nullptr;
    gRecordsAlive++;
    return reinterpret_cast<KavoLegacyDocument*>(new FakeLegacyRecord {gConvertedText});
}

void FakeWrite(KavoLegacyDocument* record, QV_IoStream& stream)
{
    const std::string& text = reinterpret_cast<FakeLegacyRecord*>(record)->text;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
}

void FakeFree(KavoLegacyDocument* record)
{
    gRecordsAlive--;
    delete reinterpret_cast<FakeLegacyRecord*>(record);
}

const KavoLegacyConverter kFakeConverter = {FakeRead, FakeWrite, FakeFree};

TEST_F(KavoDocFileTest, FilesOfFormats8To10GoThroughTheConverter)
{
    const std::string old = "application/x-vnd.qv_kavodoc\nversion 9\ndimensions 320 240\n";
    // Until the converter is installed such files cannot be opened.
    EXPECT_FALSE(ReadFile(old));
    EXPECT_EQ(fFileError, kLegacyFailed);
    EXPECT_TRUE(fDoc->fReadError);

    KavoLegacyConverter::Installed = &kFakeConverter;
    gConvertedText.clear();
    EXPECT_FALSE(ReadFile(old));
    EXPECT_EQ(fFileError, kLegacyFailed);

    gConvertedText = kHead + "dimensions 111 222\nframe_range 1 10\n";
    ASSERT_TRUE(ReadFile(old)) << fFileError;
    EXPECT_EQ(fDoc->Width(), 111) << "the converted text is read, not the file's own";
    EXPECT_EQ(fDoc->EndFrame(), 10);
    EXPECT_EQ(fDoc->fFileVersion, 32);
    EXPECT_EQ(gRecordsAlive, 0);

    // A failure inside the converted text reaches the file stream's caller.
    gConvertedText = kHead + "dimensions 111 222\nfps x\n";
    EXPECT_FALSE(ReadFile(old));
    EXPECT_EQ(fFileError, test::ReadError("kavodoc", 4, 200));
    EXPECT_EQ(fDoc->Width(), 111);
    EXPECT_EQ(gRecordsAlive, 0);

    // Memory streams are never converted.
    ASSERT_TRUE(Read(old)) << Error();
    EXPECT_EQ(fDoc->Width(), 320);
    gConvertedText.clear();
}

TEST_F(KavoDocFileTest, AnOldSoundtrackBecomesAnAudioLayerPlayingThatFile)
{
    ASSERT_TRUE(Read(kHead + "frame_range 1 100\nsoundtrack \"/music/theme.wav\"\n")) << Error();
    ASSERT_EQ(fDoc->CountLayers(), 1);
    auto* audio = dynamic_cast<AudioLayer*>(fDoc->Layer(0));
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->name, "theme.wav");
    EXPECT_EQ(audio->timingOffset, 0);
    EXPECT_STREQ(audio->fAudioFile.Buffer(), "/music/theme.wav");
    EXPECT_EQ(audio->LoadedSound(), nullptr) << "a missing file leaves the layer without sound";
    EXPECT_TRUE(fDoc->fSoundtrack.IsEmpty());
    EXPECT_EQ(fDoc->fSelLayer, audio);

    ASSERT_TRUE(Read(kHead + "frame_range 25 100\nsoundtrack \"/music/theme.wav\"\n")) << Error();
    EXPECT_EQ(fDoc->Layer(0)->timingOffset, -24);
    ASSERT_TRUE(Read(kHead + "frame_range -2147483648 0\nsoundtrack \"/a.wav\"\n")) << Error();
    EXPECT_EQ(fDoc->Layer(0)->timingOffset, INT32_MAX);

    ASSERT_TRUE(Read(kHead + "soundtrack \"\"\n")) << Error();
    EXPECT_EQ(fDoc->CountLayers(), 0);

    // A sound file is loaded as the layer is made; a named pipe is never opened.
    const std::string sound = fFolder.Join("theme.wav");
    ASSERT_TRUE(test::WriteSoundFile(sound, 8000, 1, std::vector<float>(400, 0.5f)));
    ASSERT_TRUE(Read(kHead + "soundtrack \"" + sound + "\"\n")) << Error();
    auto* playing = dynamic_cast<AudioLayer*>(fDoc->Layer(0));
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(playing->LoadedSound(), nullptr);
    EXPECT_EQ(playing->LoadedSound()->fFrames, 400);

    const std::string pipe = fFolder.Join("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    test::PipeWatchdog watchdog({pipe});
    ASSERT_TRUE(Read(kHead + "soundtrack \"" + pipe + "\"\n")) << Error();
    EXPECT_EQ(static_cast<AudioLayer*>(fDoc->Layer(0))->LoadedSound(), nullptr);
    EXPECT_FALSE(watchdog.Rescued()) << "nothing waited for a writer on the pipe";
}

int32_t gScriptRuns = 0;
const KavoLayerScriptHost kCountingHost = {
    [](const char*) {
        gScriptRuns++;
        return 0;
    },
    [](const char*) { return 0; },
    [](const char*, KavoDoc*, KavoLayer*) { return true; }};

TEST_F(KavoDocFileTest, PathsInLayerBlocksAreOnlyStoredWhileReading)
{
    const std::string script = fFolder.Join("wave.lua");
    test::WriteFile(script, "function LayerScript() end\n");
    const std::string picture = fFolder.Join("tint.png");
    KavoDoc source;
    auto* layer = new GenericBlockLayer;
    layer->SetLayerScript(script.c_str());
    layer->SetHsvImage(picture.c_str());
    source.AddLayer(layer);
    const std::string path = fFolder.Join("scripted.velm");
    source.SetPath(path.c_str());
    ASSERT_EQ(source.Save(nullptr), 0);

    const KavoLayerScriptHost* installed = KavoLayerScriptHost::Installed;
    KavoLayerScriptHost::Installed = &kCountingHost;
    gScriptRuns = 0;
    ASSERT_TRUE(ReadFile(test::ReadFile(path))) << fFileError;
    KavoLayerScriptHost::Installed = installed;
    ASSERT_EQ(fDoc->CountLayers(), 1);
    EXPECT_STREQ(fDoc->Layer(0)->LayerScript().Buffer(), script.c_str());
    EXPECT_STREQ(fDoc->Layer(0)->HsvImage().Buffer(), picture.c_str());
    EXPECT_EQ(gScriptRuns, 0) << "a document the user has not trusted runs no script";
}

// Three layers written with their visible flags; the document reads them back and chooses.
std::string ThreeLayers(bool bottomVisible, bool middleVisible, bool topVisible, const std::string& extra = "")
{
    KavoDoc doc;
    const bool flags[] = {bottomVisible, middleVisible, topVisible};
    for (bool flag : flags) {
        auto* layer = new GenericBlockLayer;
        layer->visible = flag;
        doc.AddLayer(layer);
    }
    return Written(doc) + extra;
}

TEST_F(KavoDocFileTest, TheSelectedLayerIsTheStoredOneKeptInRangeOrTheTopmostVisible)
{
    struct Case {
        std::string what;
        std::string text;
        int32_t selected;
    };
    const std::vector<Case> cases = {
        {"top hidden", ThreeLayers(true, true, false), 1},
        {"only the bottom visible", ThreeLayers(true, false, false), 0},
        {"none visible", ThreeLayers(false, false, false), 0},
        {"all visible", ThreeLayers(true, true, true), 2},
        {"stored index", ThreeLayers(true, true, true, "selected_layer 0\n"), 0},
        {"stored index past the top", ThreeLayers(true, true, true, "selected_layer 9\n"), 2},
        {"negative stored index", ThreeLayers(true, false, false, "selected_layer -4\n"), 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Read(c.text)) << c.what << ": " << Error();
        ASSERT_EQ(fDoc->CountLayers(), 3) << c.what;
        EXPECT_EQ(fDoc->fSelLayer, fDoc->Layer(c.selected)) << c.what;
        EXPECT_TRUE(fDoc->Layer(c.selected)->visible) << c.what;
    }
    ASSERT_TRUE(Read(kHead + "selected_layer -1\n")) << Error();
    EXPECT_EQ(fDoc->fSelLayer, nullptr);
}

TEST_F(KavoDocFileTest, StereoSeparationSwitchesStereoOnAndStylesAreRelinkedAtTheEnd)
{
    ASSERT_TRUE(Read(kHead + "stereo_mode 0\nstereo_separation 0.1\n")) << Error();
    EXPECT_EQ(fDoc->fStereoMode, 1);
    ASSERT_TRUE(Read(kHead + "stereo_mode 3\nstereo_separation 0.1\n")) << Error();
    EXPECT_EQ(fDoc->fStereoMode, 3);
    ASSERT_TRUE(Read(kHead + "stereo_mode 0\nstereo_separation 0\n")) << Error();
    EXPECT_EQ(fDoc->fStereoMode, 0);

    // A shape already waiting for the style by name finds it once the document is read.
    KavoDoc source;
    auto* style = new K_Style;
    style->fName.Set("ink");
    source.AddStyle(style);
    KavoDoc doc;
    auto* vector = new MeshLayer;
    auto* shape = new K_Shape;
    shape->fInheritedStyleName.Set("ink");
    vector->fMesh.AddShape(shape);
    doc.AddLayer(vector);
    QV_MemStream stream;
    test::FillStream(stream, Written(source));
    ASSERT_TRUE(doc.ReadDocument(stream)) << stream.ErrorText().Buffer();
    ASSERT_EQ(doc.CountStyles(), 1);
    EXPECT_EQ(shape->fInheritedStyle, doc.Style(0));
}

TEST_F(KavoDocFileTest, EachFailureNamesTheDocumentReaderAndTheValuesSite)
{
    struct Case {
        std::string body;
        int32_t line;
        int32_t site;
    };
    const std::vector<Case> cases = {
        {"version x\n", 2, 120},
        {"dimensions x 1\n", 3, 179},
        {"dimensions 1 x\n", 3, 180},
        {"frame_range x\n", 3, 186},
        {"frame_range 1 x\n", 3, 187},
        {"fps x\n", 3, 200},
        {"back_color 1 2 x 4\n", 3, 201},
        {"noise_grain x\n", 3, 202},
        {"allow_3d x\n", 3, 203},
        {"depth_sort x\n", 3, 204},
        {"distance_sort x\n", 3, 205},
        {"depth_of_field x\n", 3, 209},
        {"depth_of_field true x\n", 3, 210},
        {"depth_of_field true 1 x\n", 3, 211},
        {"depth_of_field true 1 1 x\n", 3, 212},
        {"global_render_style x\n", 3, 218},
        {"global_render_style 1 x\n", 3, 219},
        {"global_render_style 1 1 x\n", 3, 220},
        {"global_render_style 1 1 1 x\n", 3, 223},
        {"stereo_mode x\n", 3, 235},
        {"stereo_separation x\n", 3, 242},
        {"extra_swf_frame x\n", 3, 248},
        {"soundtrack x\n", 3, 254},
        {"style x\n", 3, 272},
        {"layer_type x\n", 3, 296},
        {"selected_layer x\n", 3, 313},
    };
    for (const Case& c : cases) {
        const std::string text = c.site == 120 ? "application/x-vnd.qv_kavodoc\n" + c.body : kHead + c.body;
        EXPECT_FALSE(Read(text)) << c.body;
        EXPECT_EQ(Error(), test::ReadError("kavodoc", c.line, c.site)) << c.body;
        EXPECT_TRUE(fDoc->fReadError) << c.body;
    }
    EXPECT_FALSE(Read(""));
    EXPECT_EQ(Error(), test::ReadError("kavodoc", 1, 96));
    // A keyword too long for any reader is a word that cannot be read, not the end of the text.
    EXPECT_FALSE(Read(kHead + "fps 12\n" + std::string(70000, 'w') + "\nfps 24\n"));
    EXPECT_EQ(Error(), test::ReadError("kavodoc", 4, 96));
    EXPECT_EQ(fDoc->Fps(), 12.0f);

    // A failing channel or layer block keeps its own, earlier text.
    EXPECT_FALSE(Read(kHead + "camera_zoom\n[\nkeys x\n]\n"));
    EXPECT_EQ(Error(), test::ReadError("animval", 5, 52));
    EXPECT_FALSE(Read(kHead + "layer_type 1\n{\nname \"cut\"\n"));
    EXPECT_EQ(Error(), test::ReadError("meshlayer", 6, 191));
    EXPECT_FALSE(Read(kHead + "fps 12\nframe_rate 24\n"));
    EXPECT_EQ(Error(), "Unknown keyword: frame_rate at line 4");
}

TEST_F(KavoDocFileTest, AFailureKeepsWhatWasReadAndDropsTheStyleOrLayerItStoppedIn)
{
    KavoDoc source;
    MakeFull(source);
    const std::string text = Written(source);
    const size_t secondLayer = text.find("layer_type", text.find("layer_type") + 1);
    ASSERT_NE(secondLayer, std::string::npos);
    const size_t inside = text.find("name \"middle\"", secondLayer);
    EXPECT_FALSE(Read(text.substr(0, inside) + "name \"middle\"\nscale\n[\nkeys 1\n0 x\n]\n}\n"));
    EXPECT_EQ(fDoc->Width(), 640);
    EXPECT_EQ(fDoc->CountStyles(), 2);
    EXPECT_EQ(fDoc->CountLayers(), 1) << "the failed layer is not added";
    EXPECT_EQ(fDoc->fSelLayer, nullptr) << "a failed read chooses no layer";

    const size_t secondStyle = text.find("style\n\"thin\"");
    EXPECT_FALSE(Read(text.substr(0, secondStyle) + "style\n\"thin\"\nmaybe\n"));
    EXPECT_EQ(fDoc->CountStyles(), 1);
    EXPECT_EQ(fDoc->fStereoMode, 2);
}

TEST_F(KavoDocFileTest, BrokenDocumentsFailWithTheirTextAndACutBetweenEntriesIsShorterButValid)
{
    KavoDoc source;
    MakeFull(source);
    const std::string text = Written(source);
    const size_t middle = text.find("layer_type", text.find("layer_type") + 1);
    struct Case {
        std::string what;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"cut inside a layer block", text.substr(0, text.find("### physics", middle)), "meshlayer, line 191."},
        {"cut inside a camera channel", text.substr(0, text.find("keys", text.find("camera_roll"))), "animval"},
        {"a number that is none", kHead + "fps abc\n", "line 200."},
        {"an unknown word", kHead + "dimensions 2 2\nwidth 5\n", "Unknown keyword: width at line 4"},
        // The child's failure comes first and stays the one reported.
        {"a group block without its end", kHead + "layer_type 3\n{\nname \"g\"\nlayer_type 1\n",
         "at line 7. In code file ..\\..\\..\\lib_kavo\\meshlayer, line 191."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(c.text)) << c.what;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.what << ": " << Error();
    }
    ASSERT_TRUE(Read(text.substr(0, middle))) << Error();
    EXPECT_EQ(fDoc->CountLayers(), 1);
    EXPECT_EQ(fDoc->fSelLayer, fDoc->Layer(0));
}

TEST_F(KavoDocFileTest, DamagedDocumentsNeverCrashOrHang)
{
    KavoDoc source;
    MakeFull(source);
    source.fLayers[0]->ActivatePose("walk", true);
    source.fLayers[0]->ActivatePose(nullptr, false);
    const std::string original = Written(source);
    test::HostileReader<KavoDoc> reader {
        [] { return std::make_unique<KavoDoc>(); },
        [](KavoDoc& doc, QV_IoStream& stream) { return doc.ReadDocument(stream); },
        [](KavoDoc& doc) {
            doc.SetCurFrame(17);
            Written(doc);
        },
        true,
        DocumentTexts()};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 4102, 300, 40, 150));

    const std::string path = fFolder.Join("damaged.velm");
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(path, test::Corruptions(original, 41, 80, 10, 40), true,
                                                     [](QV_IoStream& stream) {
                                                         KavoDoc doc;
                                                         if (!doc.ReadDocument(stream))
                                                             return false;
                                                         Written(doc);
                                                         return true;
                                                     },
                                                     DocumentTexts());
}

TEST_F(KavoDocFileTest, SavingWritesThePathAndMarksTheDocumentSaved)
{
    KavoDoc doc;
    MakeFull(doc);
    const std::string path = fFolder.Join("saved.velm");
    doc.SetPath(path.c_str());
    doc.SetDirty();
    doc.fFileVersion = 20;
    ASSERT_EQ(doc.Save("a comment"), 0);
    EXPECT_FALSE(doc.fDirty);
    EXPECT_EQ(doc.fFileVersion, 32);
    EXPECT_EQ(fFolder.Entries(), std::vector<std::string> {"saved.velm"}) << "no temporary file is left";
    ASSERT_TRUE(ReadFile(test::ReadFile(path))) << fFileError;
    EXPECT_EQ(fDoc->CountLayers(), 3);
    EXPECT_EQ(fDoc->Width(), 640);
    EXPECT_EQ(RecordedAlertCount(), 0);
}

TEST_F(KavoDocFileTest, ASaveThatFailsLeavesTheOldFileAndTheDocumentUnsaved)
{
    const std::string path = fFolder.Join("kept.velm");
    const std::string old = "the document saved before\n";
    test::WriteFile(path, old);
    KavoDoc doc;
    MakeFull(doc);
    doc.SetPath(path.c_str());
    doc.SetDirty();
    doc.fFileVersion = 20;
    {
        // The disk fills up part-way through the document.
        test::FileSizeLimit limit(600);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(doc.Save(nullptr), -7);
    }
    EXPECT_EQ(test::ReadFile(path), old);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.fFileVersion, 20);
    EXPECT_EQ(fFolder.Entries(), std::vector<std::string> {"kept.velm"});

    // Renaming fails when a folder stands at the path; opening fails in a missing folder.
    const std::string folder = fFolder.Join("a folder.velm");
    fs::create_directory(folder);
    doc.SetPath(folder.c_str());
    EXPECT_EQ(doc.Save(nullptr), -7);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder + ".tmp"));
    doc.SetPath(fFolder.Join("missing/doc.velm").c_str());
    EXPECT_EQ(doc.Save(nullptr), -7);
    doc.SetPath("");
    EXPECT_EQ(doc.Save(nullptr), -7);
    EXPECT_TRUE(doc.fDirty);
}

} // namespace
