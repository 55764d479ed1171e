// The script interface as scripts see it: its fields, the members whose logic lies in the
// binding (frame and selection, layer kinds, sub-objects, audio layers, units, commands), the
// forwarding members' arguments and results, side documents, and the argument errors.
#include "framework/core/application/printscripterror.h"
#include "framework/core/records/qv_message.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/scripting/kavo/kavoscripttest.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<int32_t>;

// Runs scripts against a real document (fDoc) while fShell stands in for the main window and main
// layer and records the messages they receive. A test binds a ScriptInterface as the global si,
// runs a script that leaves its results in globals, then checks those globals, the interface's
// fields, the document and the recorded messages.
class ScriptInterfaceBindingTest : public kavotest::KavoScriptTest {
protected:
    void TearDown() override
    {
        // These preferences are static, so a value set in one test would still hold in the next.
        // NewShapeProperties matters most: it may point to a K_Shape that was local to the test
        // body and is gone by now.
        KavoGlobals::DisableDrawingToolsNonZero = false;
        KavoGlobals::GridSize = 20;
        KavoGlobals::GridOn = false;
        KavoGlobals::GridSnapping = true;
        KavoGlobals::NewShapeProperties = nullptr;
        ClearRecordedScriptErrors();
        KavoScriptTest::TearDown();
    }

    // Adds a new named layer at the top level of fDoc. The type defaults to MeshLayer, so
    // TopLayer("A") gives a vector layer and TopLayer<BoneLayer>("B") a bone layer. The tests hand
    // the layer over to the document and do not delete it themselves.
    template <class T = MeshLayer>
    T* TopLayer(const char* name)
    {
        auto* layer = new T;
        layer->SetName(name);
        fDoc.AddLayer(layer);
        return layer;
    }

    // The interface as the global si, and an object as a global of the type.
    void Bind(ScriptInterface& si) { Push("si", &si, "ScriptInterface"); }
    // The script gets a reference, not ownership: the host's object must outlive the script's use
    // of it. A null object arrives in the script as nil, which the tables with a "nil" case rely
    // on.
    void Push(const char* name, void* object, const char* typeName)
    {
        tolua_pushusertype(L(), object, typeName);
        lua_setglobal(L(), name);
    }
    // The address a global script object holds; null for nil.
    void* Address(const char* name)
    {
        // The type is not checked here, only that the value is userdata, so a number or a global
        // that was never set also gives null. Tests that care about the class ask GlobalIs as
        // well.
        lua_getglobal(L(), name);
        void* object = lua_isuserdata(L(), -1) ? tolua_tousertype(L(), -1, nullptr) : nullptr;
        lua_pop(L(), 1);
        return object;
    }
    // The global holds a script object of the type or of a type derived from it.
    bool GlobalIs(const char* name, const char* typeName)
    {
        // tolua_isusertype accepts nil for any class, so nil has to be ruled out first; otherwise
        // a cast that gave nothing would pass as the right type. The value is popped before
        // returning to keep the stack level.
        lua_getglobal(L(), name);
        tolua_Error error;
        const int top = lua_gettop(L());
        const bool is = !lua_isnil(L(), top) && tolua_isusertype(L(), top, typeName, 0, &error);
        lua_pop(L(), 1);
        return is;
    }

    // The console lines that refuse to destroy a document.
    static int RefusalLines()
    {
        // Counts lines, not occurrences: a line that names DestroyDocument twice adds one. The
        // count covers what the console holds now, so a test that wants to start again from zero
        // calls CloseConsole first.
        int count = 0;
        for (const std::string& text : scripttest::ConsoleTexts())
            count += text.find("DestroyDocument") != std::string::npos ? 1 : 0;
        return count;
    }

    // Declared before fDoc and therefore destroyed after it, so the shell is still there while the
    // document and its layers are torn down.
    kavotest::FakeShell fShell;
    KavoDoc fDoc;
};

} // namespace

TEST_F(ScriptInterfaceBindingTest, FieldsChangeOnlyTheInterface)
{
    // Two layers are needed: the script later assigns Other to si.layer, and the document must
    // still have Current selected afterwards.
    KavoLayer* other = TopLayer("Other");
    MeshLayer* layer = TopLayer("Current");
    layer->SetTimingOffset(5);
    fDoc.SetSelLayer(layer);
    fDoc.fCurFrame = 3;
    KavoGlobals::GridOn = true;
    // The constructor copies its fields from the document and the preferences, so frame, selection
    // and grid have to be set before this line. With frame 3 and a timing offset of 5, layerFrame
    // starts at 3 + 5 = 8.
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    Push("Other", other, "KavoLayer");
    // Plain assignments do no work beyond their own field: after si.frame = 12, layerFrame is
    // still 8 and not 17. The bad assignment runs last and inside pcall, so that its error becomes
    // a value the test can read.
    Run("frame, layerFrame, kind = si.frame, si.layerFrame, tolua.type(si.layer)\n"
        "docKind, view, gridOn = tolua.type(si.document), tostring(si.view), tostring(si.gridOn)\n"
        "si.frame = 12\n"
        "frameAfter, layerFrameAfter = si.frame, si.layerFrame\n"
        "si.layerFrame = 40.9\n"
        "si.layer = Other\n"
        "si.gridOn = nil\n"
        "si.gridSize = 0.3\n"
        "ok, wrongType = pcall(function() si.frame = 'soon' end)\n");
    EXPECT_EQ(GlobalText("frame"), "3");
    EXPECT_EQ(GlobalText("layerFrame"), "8");
    EXPECT_EQ(GlobalText("kind"), "KavoLayer") << "the base type, cast by the LayerAs... members";
    EXPECT_EQ(GlobalText("docKind"), "KavoDoc");
    EXPECT_EQ(GlobalText("view"), "nil");
    EXPECT_EQ(GlobalText("gridOn"), "true");
    EXPECT_EQ(GlobalText("frameAfter"), "12");
    EXPECT_EQ(GlobalText("layerFrameAfter"), "8");
    EXPECT_EQ(fDoc.fCurFrame, 3) << "writing a field never moves the document";
    EXPECT_EQ(fDoc.fSelLayer, layer);
    // A number assigned to an integer field loses its fraction: 40.9 becomes 40, not 41.
    EXPECT_EQ(si.fLayerFrame, 40);
    EXPECT_EQ(si.fLayer, other);
    // Assigning nil to a boolean field is accepted and counts as false, in contrast to the string
    // refused for a number field below.
    EXPECT_FALSE(si.fGridOn);
    EXPECT_FLOAT_EQ(si.fGridSize, 0.3f);
    EXPECT_NE(GlobalText("wrongType").find("invalid type in variable assignment"), std::string::npos)
        << GlobalText("wrongType");
    // The refused assignment leaves the field as the last good one set it.
    EXPECT_EQ(si.fFrame, 12);

    // An object field takes nil and becomes null, so the interface's members have to cope with a
    // missing document.
    Run("si.document = nil");
    EXPECT_EQ(si.fDoc, nullptr);
}

TEST_F(ScriptInterfaceBindingTest, SetCurFrameMovesTheDocumentAndSetSelLayerSelects)
{
    // The selected layer sits inside a group and both have an offset, so the expected layer frame
    // depends on the whole chain of parents: 12 + 4 - 1 = 15.
    MeshLayer* first = TopLayer("First");
    auto* group = TopLayer<GroupLayer>("Group");
    group->SetTimingOffset(4);
    auto* inner = new MeshLayer;
    group->AddLayer(inner);
    inner->SetTimingOffset(-1);
    fDoc.SetSelLayer(inner);
    ScriptInterface si(&fDoc, nullptr);
    // Set behind the document's back, so that the interface and the document disagree about the
    // current layer before SetCurFrame runs.
    si.fLayer = first;
    Bind(si);
    Push("First", first, "KavoLayer");
    // The frame argument is cut to a whole number, 12.7 to 12. The call then moves the document
    // and reloads the interface's frame, layer and layer frame from it.
    Run("si:SetCurFrame(12.7)\n"
        "frame, layerFrame = si.frame, si.layerFrame\n");
    EXPECT_EQ(GlobalText("frame"), "12");
    EXPECT_EQ(fDoc.fCurFrame, 12);
    EXPECT_EQ(si.fLayer, inner) << "the document's selected layer, not the one the script held";
    EXPECT_EQ(GlobalText("layerFrame"), "15");

    Run("si:SetSelLayer(First)");
    EXPECT_EQ(fDoc.fSelLayer, first);
    EXPECT_EQ(si.fLayer, first);
    EXPECT_EQ(si.fLayerFrame, 15) << "layerFrame is left as it was";
    Run("si:SetSelLayer(nil)");
    EXPECT_EQ(si.fLayer, nullptr);
    EXPECT_EQ(fDoc.fSelLayer, first) << "nil selects nothing in the document";

    // A layer of another document is the script's to hold, not this document's to select.
    KavoDoc side;
    // It belongs to side, so fDoc must not take it as its selection even though the interface
    // accepts it as its current layer.
    auto* foreign = new MeshLayer;
    side.AddLayer(foreign);
    si.SetSelLayer(foreign);
    EXPECT_EQ(si.fLayer, foreign);
    EXPECT_EQ(fDoc.fSelLayer, first);
}

TEST_F(ScriptInterfaceBindingTest, PixelsUnitsAndTheGridFollowTheDocumentHeight)
{
    // With a height of 480, 240 pixels make 240 / 480 = 0.5 units, and 0.5 units make 240 pixels
    // again. The width plays no part in the expected values.
    fDoc.SetShape(640, 480);
    // Has to come before the interface is built, which is when gridSize is worked out. The
    // expected value divides by half the height: 20 / 240, about 0.083.
    KavoGlobals::GridSize = 20;
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    Run("units, pixels, grid = si:PixelToDoc(240), si:DocToPixel(0.5), si.gridSize");
    EXPECT_EQ(GlobalText("units"), "0.5");
    EXPECT_EQ(GlobalText("pixels"), "240");
    // Read as a number instead of text, so that no digit is lost to formatting. The comparison is
    // exact: the division is done in float and then widened to double, as the field's value is on
    // its way to the script.
    lua_getglobal(L(), "grid");
    EXPECT_EQ(lua_tonumber(L(), -1), static_cast<double>(20.0f / 240.0f)) << "a float field widened";
    lua_pop(L(), 1);

    struct Case {
        bool preference;
        int32_t frame;
        bool disabled;
    };
    // With the preference on, frames other than 0 disable the tools, negative ones included; with
    // it off, frame 1 does not. The same interface serves the four cases, so the preference must
    // be read at the call and not kept from construction.
    for (const Case& c : { Case { true, 0, false }, Case { true, 1, true }, Case { true, -3, true },
                           Case { false, 1, false } }) {
        KavoGlobals::DisableDrawingToolsNonZero = c.preference;
        // The frame that counts is the interface's own field; the document's current frame is not
        // touched here.
        si.fFrame = c.frame;
        Run("disabled = si:DisableDrawingTools()");
        EXPECT_EQ(GlobalIsTrue("disabled"), c.disabled) << c.preference << " at " << c.frame;
    }
}

TEST_F(ScriptInterfaceBindingTest, LayerCastsGiveTheSameObjectUnderTheKindsClass)
{
    test::TempFolder folder("velmo_layercasts");
    const std::string wav = folder.Join("tone.wav");
    ASSERT_TRUE(kavotest::WriteWav(wav, 8000, 800));
    // An image layer with sound is also an audio source, so LayerAsAudio has to accept it while it
    // refuses the plain image layer below. That takes a sound file that really loads, hence the
    // WAV written first.
    auto* movie = TopLayer<ImageLayer>("Movie");
    ASSERT_EQ(movie->SetAudioFile(wav.c_str(), false), 0);

    // Index into both tables below and the values of the accepted sets, so the three must keep the
    // same order. MEMBERS is the number of casts and sizes the arrays; a new cast goes before it.
    enum { VECTOR, IMAGE, GROUP, BONE, SWITCH, PARTICLE, THREE_D, AUDIO, NOTE, MEMBERS };
    const char* members[MEMBERS] = { "LayerAsVector", "LayerAsImage",    "LayerAsGroup", "LayerAsBone", "LayerAsSwitch",
                                     "LayerAsParticle", "LayerAs3D", "LayerAsAudio", "LayerAsNote" };
    const char* classes[MEMBERS] = { "MeshLayer",     "ImageLayer",  "GroupLayer",  "BoneLayer", "SwitchLayer",
                                     "ParticleLayer", "Mesh3DLayer", "AudioLayer", "NoteLayer" };
    struct Case {
        const char* what;
        KavoLayer* layer;
        std::set<int> accepted;
    };
    // The accepted sets follow the kinds of layer, not just the exact class: a switch layer passes
    // as group, bone and switch, a particle layer as group but not bone. The patch layer passes
    // none of the nine casts, and nil gives nil without an error.
    const Case cases[] = {
        { "vector", TopLayer("Vector"), { VECTOR } },
        { "image", TopLayer<ImageLayer>("Image"), { IMAGE } },
        { "image with movie sound", movie, { IMAGE, AUDIO } },
        { "group", TopLayer<GroupLayer>("Group"), { GROUP } },
        { "bone", TopLayer<BoneLayer>("Bone"), { GROUP, BONE } },
        { "switch", TopLayer<SwitchLayer>("Switch"), { GROUP, BONE, SWITCH } },
        { "particle", TopLayer<ParticleLayer>("Particle"), { GROUP, PARTICLE } },
        { "3D", TopLayer<Mesh3DLayer>("Model"), { THREE_D } },
        { "audio", TopLayer<AudioLayer>("Sound"), { AUDIO } },
        { "note", TopLayer<NoteLayer>("Note"), { NOTE } },
        { "patch", TopLayer<PatchLayer>("Patch"), {} },
        { "nil", nullptr, {} },
    };
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    for (const Case& c : cases) {
        for (int member = 0; member < MEMBERS; ++member) {
            const bool accepted = c.accepted.count(member) != 0;
            // Handed over under the base class, as si.layer does it, so that the class found on
            // the result comes from the cast.
            Push("Layer", c.layer, "KavoLayer");
            const std::string script = std::string("result = si:") + members[member] + "(Layer)\n"
                                       "same = rawequal(result, Layer)\n";
            // rawequal compares the script objects themselves, without metamethods, so it is true
            // only if the cast returned the very object it was given.
            Run(script.c_str());
            // A refused cast gives nil, which Address reports as null; an accepted one must keep
            // the layer's address unchanged.
            EXPECT_EQ(Address("result"), accepted ? c.layer : nullptr) << c.what << " " << members[member];
            if (!accepted)
                continue;
            EXPECT_TRUE(GlobalIsTrue("same")) << c.what << " " << members[member] << ": nothing copied";
            EXPECT_TRUE(GlobalIs("result", classes[member])) << c.what << " " << members[member];
        }
    }
    // The table above created eleven layers, the movie included; the casts must not have added or
    // removed one.
    EXPECT_EQ(fDoc.CountLayers(), 11);
}

TEST_F(ScriptInterfaceBindingTest, SubObjectsComeFromTheCurrentLayerByItsKind)
{
    // The nesting gives the different answers for ParentSkeleton: a mesh directly in a bone layer,
    // one directly in a switch layer, and one a group deeper.
    auto* bones = TopLayer<BoneLayer>("Bones");
    auto* switcher = TopLayer<SwitchLayer>("Switch");
    auto* boundMesh = new MeshLayer;
    bones->AddLayer(boundMesh);
    auto* group = new GroupLayer;
    bones->AddLayer(group);
    auto* deepMesh = new MeshLayer;
    group->AddLayer(deepMesh);
    auto* switched = new MeshLayer;
    switcher->AddLayer(switched);
    auto* model = TopLayer<Mesh3DLayer>("Model");
    MeshLayer* top = TopLayer("Top");

    struct Case {
        const char* what;
        KavoLayer* layer;
        void* mesh;
        void* skeleton;
        void* parentSkeleton;
        void* model;
    };
    // The parent skeleton comes from the immediate parent alone: the mesh in a group in the bone
    // layer gets none, although a skeleton lies two levels up. A bone or switch layer at the top
    // has a skeleton of its own but no parent skeleton.
    const Case cases[] = {
        { "top vector", top, &top->Mesh(), nullptr, nullptr, nullptr },
        { "vector in bones", boundMesh, &boundMesh->Mesh(), nullptr, bones->Skeleton(), nullptr },
        { "vector in a group in bones", deepMesh, &deepMesh->Mesh(), nullptr, nullptr, nullptr },
        { "vector in a switch", switched, &switched->Mesh(), nullptr, switcher->Skeleton(), nullptr },
        { "bones", bones, nullptr, bones->Skeleton(), nullptr, nullptr },
        { "switch", switcher, nullptr, switcher->Skeleton(), nullptr, nullptr },
        { "3D", model, nullptr, nullptr, nullptr, &model->fMesh },
        { "nil", nullptr, nullptr, nullptr, nullptr, nullptr },
    };
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    for (const Case& c : cases) {
        // Assigned directly, without selecting in the document, so the answers can come only from
        // the layer the interface holds.
        si.fLayer = c.layer;
        Run("mesh, skeleton, parent, model = si:Mesh(), si:Skeleton(), si:ParentSkeleton(), si:Mesh3D()\n");
        EXPECT_EQ(Address("mesh"), c.mesh) << c.what;
        EXPECT_EQ(Address("skeleton"), c.skeleton) << c.what;
        EXPECT_EQ(Address("parent"), c.parentSkeleton) << c.what;
        EXPECT_EQ(Address("model"), c.model) << c.what;
    }
    si.fLayer = top;
    Run("meshType = tolua.type(si:Mesh())");
    EXPECT_EQ(GlobalText("meshType"), "K_Mesh");

    // No properties are set at this point, and the member passes the null on as nil. The pointer
    // is looked up at each call, which is why the same interface finds the object once it is set.
    Run("shape = si:NewShapeProperties()");
    EXPECT_EQ(Address("shape"), nullptr);
    K_Shape properties;
    // The global now points to a local variable, which is fine until the body ends; TearDown then
    // clears the pointer before another test can read it.
    KavoGlobals::NewShapeProperties = &properties;
    Run("shape = si:NewShapeProperties()");
    EXPECT_EQ(Address("shape"), &properties);
    EXPECT_TRUE(GlobalIs("shape", "K_Shape"));
}

TEST_F(ScriptInterfaceBindingTest, TheAudioLayerListIsFilledOnceByCountAudioLayers)
{
    // A layer of another kind comes first, so that index 0 must mean the first audio layer and not
    // the first layer of the document.
    TopLayer("Vector");
    auto* first = TopLayer<AudioLayer>("First");
    auto* second = TopLayer<AudioLayer>("Second");
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    // Indices run from 0 to count - 1 and lose their fraction: 1.9 means 1. With two audio layers,
    // -1 and 2 lie outside and give nil instead of an error.
    Run("before = si:GetAudioLayer(0)\n"
        "count = si:CountAudioLayers()\n"
        "a, b = si:GetAudioLayer(0), si:GetAudioLayer(1.9)\n"
        "below, past = si:GetAudioLayer(-1), si:GetAudioLayer(count)\n");
    EXPECT_EQ(Address("before"), nullptr) << "scripts count first";
    EXPECT_EQ(GlobalText("count"), "2");
    EXPECT_EQ(Address("a"), first);
    EXPECT_EQ(Address("b"), second);
    EXPECT_TRUE(GlobalIs("a", "AudioLayer"));
    EXPECT_EQ(Address("below"), nullptr);
    EXPECT_EQ(Address("past"), nullptr);

    // Added after the count, so the list the interface already holds stays at two. A new interface
    // is needed to see this layer.
    TopLayer<AudioLayer>("Third");
    Run("again = si:CountAudioLayers()");
    EXPECT_EQ(GlobalText("again"), "2") << "the first count holds for the handler";

    // An empty answer is asked again, and a document set to nil counts nothing.
    KavoDoc silent;
    // Bind replaces the global si, so the scripts from here on talk to this interface, whose
    // document has no layers yet.
    ScriptInterface quiet(&silent, nullptr);
    Bind(quiet);
    Run("none = si:CountAudioLayers()");
    EXPECT_EQ(GlobalText("none"), "0");
    // The earlier answer was 0, and an empty list is not taken as already filled, so the next
    // count searches again and finds this layer.
    silent.AddLayer(new AudioLayer);
    Run("one = si:CountAudioLayers()\n"
        "si.document = nil\n");
    EXPECT_EQ(GlobalText("one"), "1");
    ScriptInterface detached(&fDoc, nullptr);
    // Cleared before the first count, so there is no filled list that could answer in the
    // document's place.
    detached.fDoc = nullptr;
    EXPECT_EQ(detached.CountAudioLayers(), 0);
}

TEST_F(ScriptInterfaceBindingTest, CommandsReachTheMainWindowAndMainLayer)
{
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    struct Case {
        const char* call;
        Codes window;
        Codes mainLayer;
    };
    // NewKeyframe passes on its number as the command code if it lies in 10000 to 10103; 9999 and
    // 10104 mark the two edges, and 10103.7 is cut to 10103. CreateTextObject goes to the main
    // layer instead of the window, and UpdateSelectedChannels sends no message but is counted by
    // the shell.
    const Case cases[] = {
        { "si:NewKeyframe(9999)", {}, {} },
        { "si:NewKeyframe(10000)", { 10000 }, {} },
        { "si:NewKeyframe(10103.7)", { 10103 }, {} },
        { "si:NewKeyframe(10104)", {}, {} },
        { "si:UpdateUI()", { 1006 }, {} },
        { "si:CreateTextObject()", {}, { 3150 } },
        { "si:FileNew()", { 3110 }, {} },
        { "si:FileSave()", { 3113 }, {} },
        { "si:OpenGorvePalette()", { 3257 }, {} },
        { "si:UpdateSelectedChannels()", {}, {} },
    };
    for (const Case& c : cases) {
        // Both receivers are emptied before each call, so the codes compared are those of this
        // call alone.
        fShell.fWindow.fReceived.clear();
        fShell.fMainLayer.fReceived.clear();
        Run(c.call);
        EXPECT_EQ(fShell.fWindow.Codes(), c.window) << c.call;
        EXPECT_EQ(fShell.fMainLayer.Codes(), c.mainLayer) << c.call;
    }
    EXPECT_EQ(fShell.fChannelRefreshes, 1);

    // The command toggles the palette, so the member has to look at its state first and send
    // nothing when it is open already.
    fShell.fGorveOpen = true;
    fShell.fWindow.fReceived.clear();
    Run("si:OpenGorvePalette()");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty()) << "3257 would close the open window";

    // Without a main window these members do nothing. The palette is marked closed again, because
    // an open one would by itself explain why OpenGorvePalette stays silent.
    fShell.fHasWindow = false;
    fShell.fGorveOpen = false;
    Run("si:NewKeyframe(10000) si:UpdateUI() si:CreateTextObject() si:FileNew() si:FileSave()\n"
        "si:OpenGorvePalette() si:UpdateSelectedChannels()");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());
    EXPECT_TRUE(fShell.fMainLayer.fReceived.empty());
    // Still the one refresh from the table: the call without a window did not reach the channels.
    EXPECT_EQ(fShell.fChannelRefreshes, 1);
}

TEST_F(ScriptInterfaceBindingTest, ClipboardMembersAndTheirStates)
{
    MeshLayer* layer = TopLayer("Layer");
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    Push("Mesh", &layer->Mesh(), "K_Mesh");
    // Copy names the mesh to take from and leaves the alternate field out. CopyAlternate below
    // sends the same code with alternate set and no mesh at all.
    Run("si:Copy(Mesh)");
    EXPECT_EQ(fShell.fMainLayer.LastText("activateTool"), "FALSE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "<none>");
    EXPECT_EQ(fShell.fMainLayer.LastPointer("mesh"), &layer->Mesh());
    Run("si:CopyAlternate()");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "TRUE");
    EXPECT_FALSE(fShell.fMainLayer.fReceived.back()->HasKey("mesh"));
    Run("si:Paste()");
    EXPECT_EQ(fShell.fMainLayer.LastText("abbreviatedPaste"), "TRUE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "<none>");
    Run("si:PasteAlternate()");
    EXPECT_EQ(fShell.fMainLayer.LastText("abbreviatedPaste"), "TRUE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "TRUE");
    // The plain and the alternate form share a code, 3140 for copying and 3141 for pasting; the
    // receiver can tell them apart only by the fields checked above.
    EXPECT_EQ(fShell.fMainLayer.Codes(), (Codes { 3140, 3140, 3141, 3141 }));

    struct Case {
        bool window;
        bool copyable;
        bool pasteable;
        const char* expected;
    };
    // The last case has both states true in the shell but no window, and the script must then be
    // told false for both.
    for (const Case& c : { Case { true, true, false, "true false" }, Case { true, false, true, "false true" },
                           Case { false, true, true, "false false" } }) {
        fShell.fHasWindow = c.window;
        fShell.fCopyable = c.copyable;
        fShell.fPasteable = c.pasteable;
        Run("states = tostring(si:IsCopyable()) .. ' ' .. tostring(si:IsPasteable())");
        EXPECT_EQ(GlobalText("states"), c.expected);
    }
}

TEST_F(ScriptInterfaceBindingTest, FileMembersDispatchByTheFilesKind)
{
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    // FileOpen looks at the extension too: an image is for FileImport, so no message goes out
    // here.
    Run("si:FileOpen('/d/picture.png')");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty()) << "only documents open";
    struct Case {
        const char* call;
        int32_t code;
        const char* path;
    };
    // The extension picks the import command, and some share one: ai and eps give 3130, svg and
    // xml 3129, gvs and gvz 3135. Case does not matter for the choice, but the path is sent on as
    // written, as the .SVG case shows.
    const Case cases[] = {
        { "si:FileOpen('/d/Walk.velm')", 3111, "/d/Walk.velm" },
        { "si:FileSaveAs('/d/copy.velm')", 3114, "/d/copy.velm" },
        { "si:FileRender('/d/out.mov')", 3119, "/d/out.mov" },
        { "si:FileImport('/d/Other.velm')", 3126, "/d/Other.velm" },
        { "si:FileImport('/d/p.png')", 3127, "/d/p.png" },
        { "si:FileImport('/d/m.mov')", 3128, "/d/m.mov" },
        { "si:FileImport('/d/s.wav')", 3133, "/d/s.wav" },
        { "si:FileImport('/d/v.ai')", 3130, "/d/v.ai" },
        { "si:FileImport('/d/v.eps')", 3130, "/d/v.eps" },
        { "si:FileImport('/d/x.svg')", 3129, "/d/x.svg" },
        { "si:FileImport('/d/x.SVG')", 3129, "/d/x.SVG" },
        { "si:FileImport('/d/x.xml')", 3129, "/d/x.xml" },
        { "si:FileImport('/d/y.obj')", 3134, "/d/y.obj" },
        { "si:FileImport('/d/f.gvs')", 3135, "/d/f.gvs" },
        { "si:FileImport('/d/f.gvz')", 3135, "/d/f.gvz" },
    };
    for (const Case& c : cases) {
        fShell.fWindow.fReceived.clear();
        Run(c.call);
        EXPECT_EQ(fShell.fWindow.Codes(), Codes { c.code }) << c.call;
        EXPECT_EQ(fShell.fWindow.LastText("path"), c.path) << c.call;
    }
    // An unknown extension gives 0, which stands for no command; FileImport must then send
    // nothing.
    EXPECT_EQ(ScriptInterface::ImportCommand("/d/notes.txt"), 0);
    fShell.fWindow.fReceived.clear();
    Run("si:FileImport('/d/notes.txt')");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty()) << "code 0 reaches nobody";
}

TEST_F(ScriptInterfaceBindingTest, LayerMembersThroughTheBinding)
{
    fDoc.SetShape(640, 480);
    MeshLayer* vector = TopLayer("Vector");
    // CreateShape needs points to work on; the image layer below has none, so there it answers -1.
    test::MakeCurve(vector->fMesh, { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.25f, 0.4f } }, true, K_Curve::PEAKED);
    auto* image = TopLayer<ImageLayer>("Image");
    fDoc.SetSelLayer(vector);
    // Puts a step into the undo history. Without it the later check that a new layer clears the
    // history would pass on an empty one.
    fDoc.PrepUndo(vector);
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    Push("Image", image, "KavoLayer");
    // CreateShape returns the index of the new shape, 0 for the first, or -1 if the current layer
    // is no vector layer. CreateNewLayer makes its layer the current one and returns it under the
    // base class, so a script has to cast it with LayerAsGroup.
    Run("shape = si:CreateShape(true)\n"
        "si.layer = Image\n"
        "onImage = si:CreateShape(true)\n"
        "copy = tostring(si:DuplicateLayer(nil))\n"
        "created = si:CreateNewLayer(KAVO.LT_GROUP)\n"
        "createdType, isCurrent = tolua.type(created), rawequal(created, si.layer)\n");
    EXPECT_EQ(GlobalText("shape"), "0");
    EXPECT_EQ(fShell.fWindow.Codes().at(0), 1001) << "the views redraw before the shape is made";
    EXPECT_EQ(vector->fMesh.GetNumShapes(), 1);
    EXPECT_EQ(GlobalText("onImage"), "-1");
    EXPECT_EQ(GlobalText("copy"), "nil");
    EXPECT_EQ(GlobalText("createdType"), "KavoLayer");
    EXPECT_TRUE(GlobalIsTrue("isCurrent"));
    // Two layers from the setup and the new group; the failed duplication of nil added none.
    ASSERT_EQ(fDoc.CountLayers(), 3);
    EXPECT_STREQ(fDoc.fSelLayer->Name(), "Layer 3");
    EXPECT_FALSE(fDoc.IsUndoable()) << "a new layer clears the undo history";

    // The import leaves the interface on the document's selected layer, whatever it held.
    si.fLayer = image;
    // The file does not exist, so the change of the current layer comes from the call itself and
    // not from an import that worked.
    Run("si:ImportEPS('/d/missing.eps')");
    EXPECT_EQ(si.fLayer, fDoc.fSelLayer);
}

TEST_F(ScriptInterfaceBindingTest, SideDocumentsFolderListingsAndNoise)
{
    test::TempFolder folder("velmo_sidedocs");
    KavoDoc written;
    written.fWidth = 320;
    written.SetPath(folder.Join("Side.velm").c_str());
    ASSERT_EQ(written.Save(nullptr), 0);
    // The folder ends up with a document, a plain file and a subfolder, as the listing gives names
    // of each kind, without filtering by extension or leaving out folders.
    test::WriteFile(folder.Join("notes.txt"), "x");
    std::filesystem::create_directory(folder.Join("sub"));
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    // Passed as a value instead of being pasted into the script text, where a backslash or quote
    // in the path would need escaping.
    lua_pushstring(L(), folder.Path().c_str());
    lua_setglobal(L(), "Folder");
    // A missing file loads as nil, and destroying nil is accepted silently. The listing is a
    // cursor kept by the interface: BeginFileListing starts it, GetNextFile steps it and goes on
    // giving nil after the end. The names are sorted because the order of a folder listing is not
    // fixed.
    Run("local doc = si:LoadDocument(Folder .. '/Side.velm')\n"
        "loadedType = tolua.type(doc)\n"
        "missing = tostring(si:LoadDocument(Folder .. '/none.velm'))\n"
        "si:DestroyDocument(doc)\n"
        "si:DestroyDocument(nil)\n"
        "names = {}\n"
        "si:BeginFileListing(Folder)\n"
        "local name = si:GetNextFile()\n"
        "while name do names[#names + 1] = name name = si:GetNextFile() end\n"
        "table.sort(names)\n"
        "listed = table.concat(names, ',')\n"
        "afterEnd = tostring(si:GetNextFile())\n"
        "for i = 1, 3 do si:NoiseVector(QV.Vector3:new_local(), 1, 2) end\n"
        "noiseType = tolua.type(si:NoiseVector(QV.Vector3:new_local(), 1, 2))\n");
    // A full collection while the interface is still alive: the vectors made with new_local belong
    // to the script and are freed here, so a mistake about who owns them would show in this test.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(GlobalText("loadedType"), "KavoDoc");
    EXPECT_EQ(GlobalText("missing"), "nil");
    EXPECT_EQ(RefusalLines(), 0);
    EXPECT_EQ(GlobalText("listed"), "Side.velm,notes.txt,sub");
    EXPECT_EQ(GlobalText("afterEnd"), "nil");
    EXPECT_EQ(GlobalText("noiseType"), "QV_Vector3");
}

// DestroyDocument used to free whatever it was given: the open document, which the main window
// then draws, or a loaded one a second time.
TEST_F(ScriptInterfaceBindingTest, DestroyDocumentFreesOnlyDocumentsLoadedAndNotFreedYet)
{
    test::TempFolder folder("velmo_destroydoc");
    KavoDoc written;
    written.SetPath(folder.Join("Side.velm").c_str());
    ASSERT_EQ(written.Save(nullptr), 0);
    TopLayer("Kept");
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    // A valid document, but one the interface did not load itself. Being a KavoDoc is not enough
    // for DestroyDocument to free it.
    Push("Written", &written, "KavoDoc");
    Run("si:DestroyDocument(si.document)\n"
        "si:DestroyDocument(Written)\n");
    // One line for the open document and one for Written; both must still be usable, as the checks
    // below and their own destructors need them.
    EXPECT_EQ(RefusalLines(), 2);
    EXPECT_EQ(si.fDoc, &fDoc);
    EXPECT_EQ(fDoc.CountLayers(), 1);

    // Starts the count of refusals again at zero.
    CloseConsole();
    KavoDoc* loaded = si.LoadDocument(folder.Join("Side.velm").c_str());
    ASSERT_NE(loaded, nullptr);
    si.DestroyDocument(loaded);
    EXPECT_EQ(RefusalLines(), 0);
    // The pointer is stale by now. It is good only for comparing with the documents still on
    // record, so the refusal has to come without reading the object.
    si.DestroyDocument(loaded);
    EXPECT_EQ(RefusalLines(), 1) << "a second free is refused";

    // Destroying the document the interface works on leaves it without one.
    CloseConsole();
    KavoDoc* side = si.LoadDocument(folder.Join("Side.velm").c_str());
    ASSERT_NE(side, nullptr);
    // Gives the interface something to hold on to: its current layer and its audio list both point
    // into the side document when that is destroyed.
    side->AddLayer(new AudioLayer);
    si.fDoc = side;
    si.fLayer = side->Layer(0);
    ASSERT_EQ(si.CountAudioLayers(), 1);
    // Freeing the document must also clear fDoc, fLayer and the audio list, since each of them
    // would otherwise point to freed memory.
    si.DestroyDocument(side);
    EXPECT_EQ(si.fDoc, nullptr);
    EXPECT_EQ(si.fLayer, nullptr);
    EXPECT_EQ(si.GetAudioLayer(0), nullptr) << "no freed layer is handed out";
    EXPECT_EQ(RefusalLines(), 0);
}

// Members that need the document used to read it after a script had set it to nil.
TEST_F(ScriptInterfaceBindingTest, MembersGiveNeutralValuesWithoutDocumentOrLayer)
{
    fDoc.SetShape(640, 480);
    MeshLayer* layer = TopLayer("Layer");
    test::MakeCurve(layer->fMesh, { { 0.0f, 0.0f }, { 0.5f, 0.0f }, { 0.25f, 0.4f } }, true, K_Curve::PEAKED);
    fDoc.SetSelLayer(layer);
    // The interface starts at frame 2, so a SetCurFrame(30) that took effect without a document
    // would show in si.fFrame.
    fDoc.fCurFrame = 2;
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    // A second name for the document, so that the script can put it back after setting si.document
    // to nil.
    Push("Document", &fDoc, "KavoDoc");
    // Three stages in one script: no document, then the document back but nil as the layer or
    // shape argument, then no current layer. No call may raise an error. Conversions and counts
    // answer 0, CreateShape -1 and CreateNewLayer nil.
    Run("si.document = nil\n"
        "si:SetCurFrame(30)\n"
        "units, pixels = si:PixelToDoc(240), si:DocToPixel(0.5)\n"
        "shape = si:CreateShape(true)\n"
        "si:InsertText('abc', 'Sans', true, true, false, false, 0)\n"
        "si:AddPointKeyframe(4)\n"
        "si:ImportEPS('/d/none.eps')\n"
        "audio = si:CountAudioLayers()\n"
        "created = tostring(si:CreateNewLayer(KAVO.LT_VECTOR))\n"
        "si.document = Document\n"
        "si:ShowLayerInLayersPalette(nil) si:DeleteLayer(nil)\n"
        "si:PlaceLayerInGroup(nil, nil) si:PlaceLayerBehindAnother(nil, nil)\n"
        "si:PickStyleProperties(nil) si:PushStyleProperties(nil)\n"
        "si.layer = nil\n"
        "noLayer = si:CreateShape(true)\n"
        "si:AddPointKeyframe(4)\n"
        "si:UpdateBonePointSelection()\n"
        "counts = si:CountPoints() + si:CountSelectedBones(true)\n");
    EXPECT_EQ(si.fFrame, 2);
    EXPECT_EQ(GlobalText("units"), "0");
    EXPECT_EQ(GlobalText("pixels"), "0");
    EXPECT_EQ(GlobalText("shape"), "-1");
    EXPECT_EQ(GlobalText("audio"), "0");
    EXPECT_EQ(GlobalText("created"), "nil");
    EXPECT_EQ(GlobalText("noLayer"), "-1");
    EXPECT_EQ(GlobalText("counts"), "0");
    EXPECT_EQ(fDoc.fCurFrame, 2);
    EXPECT_EQ(layer->fMesh.GetNumShapes(), 0);
    // The point starts with one key. AddPointKeyframe(4) ran once without a document and once
    // without a layer, and a second key would mean one of them got through.
    EXPECT_EQ(layer->fMesh.GetPoint(0)->fAnimPos.CountKeys(), 1) << "no key added";
    EXPECT_EQ(fDoc.CountLayers(), 1);
}

// A layer script runs inside its document's frame change, perhaps on a render worker.
TEST_F(ScriptInterfaceBindingTest, ALayerScriptsInterfaceNeitherMovesNorReplacesItsDocument)
{
    // The layer that owns the script is not the selected one, so the checks can tell whether the
    // interface follows its own layer or the document's selection.
    MeshLayer* own = TopLayer("Own");
    KavoLayer* other = TopLayer("Other");
    fDoc.SetSelLayer(other);
    fDoc.fCurFrame = 3;
    own->SetTimingOffset(2);
    ScriptInterface si(&fDoc, nullptr);
    // Ties the interface to this layer. From here on SetCurFrame changes the interface's own frame
    // and layer frame, 9 and 9 + 2 = 11, and leaves the document at 3.
    si.ServeLayerScript(own);
    si.SetCurFrame(9);
    EXPECT_EQ(fDoc.fCurFrame, 3);
    EXPECT_EQ(si.fFrame, 9);
    EXPECT_EQ(si.fLayer, own);
    EXPECT_EQ(si.fLayerFrame, 11);
    // Ignored altogether: unlike in an ordinary interface, even the interface's own layer stays as
    // it was.
    si.SetSelLayer(other);
    EXPECT_EQ(si.fLayer, own);
    // Commands that would change the document or reach the main window have no effect for a layer
    // script; neither receiver may get a message and the layer count stays at two.
    si.FileNew();
    si.FileSave();
    si.CreateTextObject();
    si.OpenGorvePalette();
    si.ImportEPS("/d/none.eps");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());
    EXPECT_TRUE(fShell.fMainLayer.fReceived.empty());
    EXPECT_EQ(fDoc.CountLayers(), 2);
}

TEST_F(ScriptInterfaceBindingTest, WrongArgumentsRaiseTheMembersErrors)
{
    // One layer, counted again at the end: a call refused for its arguments must fail before it
    // changes the document.
    fDoc.AddLayer(new MeshLayer);
    ScriptInterface si(&fDoc, nullptr);
    Bind(si);
    struct Case {
        const char* call;
        const char* message;
    };
    // Arguments are numbered with self as #1, so the first one a script writes is #2. A call with
    // a dot and nil for self gives its own message, a missing argument is reported as '[no
    // object]', and a surplus one is an error too. NoiseVector refuses nil for its vector, whereas
    // the layer casts take nil.
    const Case cases[] = {
        { "si:CreateShape('yes')", "error in function 'CreateShape'.\n     argument #2 is 'string'; 'boolean' expected." },
        { "si:CreateShape()", "error in function 'CreateShape'.\n     argument #2 is '[no object]'; 'boolean' expected." },
        { "si.CreateShape(nil, true)", "invalid 'self' in function 'CreateShape'" },
        { "si:SetCurFrame('soon')", "error in function 'SetCurFrame'.\n     argument #2 is 'string'; 'number' expected." },
        { "si.SetCurFrame(nil, 3)", "invalid 'self' in function 'SetCurFrame'" },
        { "si:LayerAsGroup(5)", "error in function 'LayerAsGroup'.\n     argument #2 is 'number'; 'KavoLayer' expected." },
        { "si.LayerAsGroup(nil, nil)", "invalid 'self' in function 'LayerAsGroup'" },
        { "si:GetAudioLayer()", "error in function 'GetAudioLayer'.\n     argument #2 is '[no object]'; 'number' expected." },
        { "si:DestroyDocument(si)", "error in function 'DestroyDocument'.\n     argument #2 is 'ScriptInterface'; 'KavoDoc' expected." },
        { "si:FileNew(1)", "error in function 'FileNew'.\n     argument #2 is 'number'; '[no object]' expected." },
        { "si.FileSave(nil)", "invalid 'self' in function 'FileSave'" },
        { "si:NoiseVector(nil, 1, 2)", "error in function 'NoiseVector'.\n     argument #2 is 'nil'; 'QV_Vector3' expected." },
        { "si:NoiseVector(QV.Vector3:new_local(), 1)", "error in function 'NoiseVector'.\n     argument #4 is '[no object]'; 'number' expected." },
        { "si.IsCopyable(nil)", "invalid 'self' in function 'IsCopyable'" },
        { "si:Mesh3D(0)", "error in function 'Mesh3D'.\n     argument #2 is 'number'; '[no object]' expected." },
        { "si.layerFrame = {}", "invalid type in variable assignment.\n     value is 'table'; 'number' expected." },
    };
    for (const Case& c : cases) {
        // The function around the call lets pcall catch errors in the call itself, whether it is
        // written with a colon, with a dot or as an assignment.
        const std::string script = std::string("ok, message = pcall(function() ") + c.call + " end)";
        Run(script.c_str());
        EXPECT_FALSE(GlobalIsTrue("ok")) << c.call;
        // Searched for as a part of the message, since Lua may put the position in the script in
        // front of it.
        EXPECT_NE(GlobalText("message").find(c.message), std::string::npos) << c.call << "\n" << GlobalText("message");
    }
    EXPECT_EQ(fDoc.CountLayers(), 1);
}
