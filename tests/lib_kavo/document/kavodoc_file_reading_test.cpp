// What reading a document does besides filling it: the layers come to the document's frame (and
// their scripts run) only once the whole text is read; values no document can have and counts
// no text can hold fail at their own lines.
#include "lib_kavo/document/kavodoc.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using test::GenericBlockLayer;

const std::string kHead = "application/x-vnd.qv_kavodoc\nversion 32\n";

std::string Written(KavoDoc& doc)
{
    return test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
}

// The document as a layer script or the trust question finds it.
struct Seen {
    int32_t layers;
    size_t drawn;
    bool selected;
    bool operator==(const Seen& other) const
    {
        return layers == other.layers && drawn == other.drawn && selected == other.selected;
    }
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << seen.layers << " layers, " << seen.drawn << " in the drawing order, " << (seen.selected ? "" : "none ")
         << "selected";
}

std::vector<Seen> gAsked;
std::vector<Seen> gScriptCalls;

Seen SeenIn(const KavoDoc* doc)
{
    return {doc->CountLayers(), doc->fLayersByDepth.size(), doc->fSelLayer != nullptr};
}

bool AskTrust(KavoDoc* doc)
{
    gAsked.push_back(SeenIn(doc));
    return true;
}

const KavoLayerScriptHost kRecordingHost = {
    [](const char*) { return 0; },
    [](const char*) { return 0; },
    [](const char*, KavoDoc* doc, KavoLayer*) {
        gScriptCalls.push_back(SeenIn(doc));
        return true;
    }};

class DocumentReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        gAsked.clear();
        gScriptCalls.clear();
        fSavedAllow = KavoGlobals::AllowLayerScripts;
        fSavedAsk = KavoDoc::AskScriptTrust;
        fSavedHost = KavoLayerScriptHost::Installed;
    }
    void TearDown() override
    {
        KavoGlobals::AllowLayerScripts = fSavedAllow;
        KavoDoc::AskScriptTrust = fSavedAsk;
        KavoLayerScriptHost::Installed = fSavedHost;
    }

    // A scripted group at the bottom, so that it is the first layer read, under two plain layers.
    std::string ScriptedDocument(bool groupShown = true)
    {
        const std::string script = fFolder.Join("wave.lua");
        test::WriteFile(script, "function LayerScript(moho) end\n");
        KavoDoc source;
        auto* group = new GroupLayer;
        group->SetLayerScript(script.c_str());
        group->visible = groupShown;
        source.AddLayer(group);
        source.AddLayer(new GenericBlockLayer);
        source.AddLayer(new GenericBlockLayer);
        return Written(source);
    }
    // Scripts run, and the trust question is answered yes, from here on.
    void AllowScripts()
    {
        KavoGlobals::AllowLayerScripts = true;
        KavoDoc::AskScriptTrust = AskTrust;
        KavoLayerScriptHost::Installed = &kRecordingHost;
    }
    bool Read(const std::string& text)
    {
        fDoc = std::make_unique<KavoDoc>();
        fStream = std::make_unique<QV_MemStream>();
        test::FillStream(*fStream, text, 1);
        return fDoc->ReadDocument(*fStream);
    }
    std::string Error() const { return fStream->ErrorText().Buffer(); }

    test::TempFolder fFolder {"velmo_docreading"};
    std::unique_ptr<KavoDoc> fDoc;
    std::unique_ptr<QV_MemStream> fStream;
    bool fSavedAllow = false;
    KavoDoc::ScriptTrustCheck fSavedAsk = nullptr;
    const KavoLayerScriptHost* fSavedHost = nullptr;
};

TEST_F(DocumentReading, TheTrustQuestionAndTheScriptsComeOnlyOnceTheWholeDocumentIsRead)
{
    const std::string text = ScriptedDocument();
    AllowScripts();
    ASSERT_TRUE(Read(text)) << Error();
    const Seen whole = {3, 3, true};
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_EQ(gAsked[0], whole);
    ASSERT_FALSE(gScriptCalls.empty());
    for (const Seen& seen : gScriptCalls)
        EXPECT_EQ(seen, whole);
    EXPECT_EQ(fDoc->fLayersByDepth, fDoc->fLayers);
}

// Frame changes pass over hidden layers, but a layer just read starts at the document's frame
// whether shown or not, as any layer added to a document does.
TEST_F(DocumentReading, AHiddenLayerReadIsBroughtToTheFrameToo)
{
    const std::string text = ScriptedDocument(false);
    AllowScripts();
    ASSERT_TRUE(Read(text)) << Error();
    ASSERT_FALSE(fDoc->fLayers.front()->visible);
    ASSERT_EQ(gScriptCalls.size(), 1u);
    EXPECT_EQ(gScriptCalls[0], (Seen {3, 3, true}));
}

TEST_F(DocumentReading, AFailedDocumentAsksNothingAndDrawsTheLayersItKept)
{
    const std::string text = ScriptedDocument();
    const size_t third = text.find("layer_type", text.find("layer_type", text.find("layer_type") + 1) + 1);
    ASSERT_NE(third, std::string::npos);
    AllowScripts();
    EXPECT_FALSE(Read(text.substr(0, third) + "layer_type 1\n{\nname \"cut\"\n"));
    EXPECT_TRUE(gAsked.empty());
    EXPECT_TRUE(gScriptCalls.empty());
    ASSERT_EQ(fDoc->CountLayers(), 2);
    EXPECT_EQ(fDoc->fLayersByDepth, fDoc->fLayers);
}

TEST_F(DocumentReading, ValuesNoFrameCanHaveFailAtTheirLineAndLeaveTheValuesBefore)
{
    struct Case {
        std::string line;
        int32_t site;
    };
    const std::vector<Case> cases = {
        {"dimensions 640 0", 180},
        {"dimensions 640 -480", 180},
        {"dimensions 0 480", 179},
        {"dimensions -640 480", 179},
        {"dimensions -1 x", 179},
        {"fps 0", 200},
        {"fps -24", 200},
        {"fps nan", 200},
        {"fps inf", 200},
        {"frame_range 10 5", 187},
        {"frame_range 2 1", 187},
    };
    const std::string before = kHead + "dimensions 320 200\nfps 12\nframe_range 3 30\n";
    for (const Case& c : cases) {
        EXPECT_FALSE(Read(before + c.line + "\n")) << c.line;
        EXPECT_EQ(Error(), test::ReadError("kavodoc", 6, c.site)) << c.line;
        EXPECT_TRUE(fDoc->fReadError) << c.line;
        EXPECT_EQ(fDoc->Width(), 320) << c.line;
        EXPECT_EQ(fDoc->Height(), 200) << c.line;
        EXPECT_EQ(fDoc->Fps(), 12.0f) << c.line;
        EXPECT_EQ(fDoc->StartFrame(), 3) << c.line;
        EXPECT_EQ(fDoc->EndFrame(), 30) << c.line;
    }

    // An end of 0 or less runs to the end of the animation, and one frame is a range.
    for (const char* line : {"frame_range 10 0", "frame_range 10 -5", "frame_range 10 10", "fps 0.5",
                             "dimensions 1 1"})
        EXPECT_TRUE(Read(before + line + "\n")) << line << ": " << Error();
}

// Every damaged form of the project values either fails soundly or gives a frame that can be
// divided by and a range in order.
TEST_F(DocumentReading, ADamagedDocumentThatReadsHasAFrameAndARange)
{
    KavoDoc source;
    source.SetShape(640, 360);
    source.SetFps(30.0f);
    source.SetStartFrame(5);
    source.SetEndFrame(96);
    const std::string text = Written(source);
    const std::string values = text.substr(0, text.find("### styles"));
    for (const test::Corruption& corruption : test::Corruptions(values, 4101, 400, 60, 200)) {
        if (!Read(corruption.text)) {
            EXPECT_TRUE(test::FailureTextIsSound(Error(), true, {"Bad file header: ", "This file is from a "}))
                << corruption.what;
            continue;
        }
        EXPECT_GT(fDoc->Width(), 0) << corruption.what;
        EXPECT_GT(fDoc->Height(), 0) << corruption.what;
        EXPECT_TRUE(std::isfinite(fDoc->Fps()) && fDoc->Fps() > 0.0f) << corruption.what;
        EXPECT_TRUE(fDoc->EndFrame() <= 0 || fDoc->EndFrame() >= fDoc->StartFrame()) << corruption.what;
    }
}

// A document whose layers hold every count a block has: a vector layer with points, curves, a
// shape and a point group, and a bone layer.
std::string CountedDocument()
{
    KavoDoc doc;
    auto* vector = new MeshLayer;
    K_Curve* square = test::Square(vector->fMesh, 0.0f, 0.0f, 0.5f);
    test::ShapeOver(vector->fMesh, square, true);
    vector->fMesh.AddGroup("g");
    doc.AddLayer(vector);
    auto* bones = new BoneLayer;
    bones->fSkeleton.AddBone(0);
    doc.AddLayer(bones);
    return Written(doc);
}

// The 1-based number of the first line, at or after the line numbered from, whose text without
// its indent is the line; 0 when there is none.
int32_t LineNumber(const std::vector<std::string>& lines, const std::string& line, int32_t from = 1)
{
    for (size_t i = static_cast<size_t>(from > 0 ? from - 1 : 0); i < lines.size(); ++i) {
        if (lines[i] == line)
            return static_cast<int32_t>(i + 1);
    }
    return 0;
}

TEST_F(DocumentReading, ACountTheTextCannotHoldFailsAtItsOwnLine)
{
    const std::string text = CountedDocument();
    ASSERT_TRUE(Read(text)) << Error();
    const std::vector<std::string> lines = test::Lines(text);
    struct Case {
        std::string what;
        // The line holding the count (found after the line `after`, when given), the count's
        // word in it, and what replaces that.
        std::string after;
        std::string line;
        size_t word;
        std::string count;
        const char* source;
        int32_t site;
    };
    const std::string tooLarge = "2147483648";
    const std::vector<Case> cases = {
        {"points", "", "points 4", 1, tooLarge, "k_mesh", 159},
        {"points, fitting the number range", "", "points 4", 1, "1000000", "k_mesh", 159},
        {"curves of a point", "points 4", "1", 0, tooLarge, "k_mesh", 169},
        {"curves", "", "curves 1", 1, tooLarge, "k_mesh", 176},
        {"points of a curve", "curves 1", "4 true", 0, tooLarge, "k_mesh", 186},
        {"shapes", "", "shapes 1", 1, tooLarge, "k_mesh", 199},
        {"edges of a shape", "shapes 1", "4", 0, tooLarge, "k_mesh", 209},
        {"groups", "", "groups 1", 1, tooLarge, "k_mesh", 218},
        {"points of a group", "groups 1", "\"g\" 4", 1, tooLarge, "k_mesh", 228},
        {"keys", "", "keys 1", 1, tooLarge, "animvec3", 50},
        {"bones", "", "bones 1", 1, tooLarge, "k_skeleton", 78},
    };
    for (const Case& c : cases) {
        const int32_t number = LineNumber(lines, c.line, c.after.empty() ? 1 : LineNumber(lines, c.after));
        ASSERT_GT(number, 0) << c.what;
        std::vector<std::string> changed = lines;
        std::vector<std::string> words;
        for (const auto& [start, length] : test::WordSpans(changed[number - 1]))
            words.push_back(changed[number - 1].substr(start, length));
        ASSERT_LT(c.word, words.size()) << c.what;
        words[c.word] = c.count;
        std::string line;
        for (const std::string& word : words)
            line += (line.empty() ? "" : " ") + word;
        changed[number - 1] = line;
        std::string broken;
        for (const std::string& each : changed)
            broken += each + "\n";
        EXPECT_FALSE(Read(broken)) << c.what;
        EXPECT_EQ(Error(), test::ReadError(c.source, number, c.site)) << c.what;
    }
}

} // namespace
