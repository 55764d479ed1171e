// A trusted document's layer scripts through the module KAVO in a real interpreter: they run
// while the tree is stepped or rendered, so their interface keeps the tree's shape; and what a
// script keeps of a call (the interface, the preferences, a layer) cannot reach freed memory.
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptprefs.h"
#include "scripting/layerscripthost.h"
#include "scripting/modules/qvmodule.h"
#include "scripting/qv_luacall.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/support/test_files.h"

#include <tolua++.h>

#include <memory>
#include <string>
#include <thread>

using namespace scripttest;

namespace {

// Compared for exact equality with what tolua.type answers for the box of a deleted layer, so a
// change to that wording fails the deletion test.
const char* const kRetiredLayer = "KavoLayer (object no longer exists)";

// A trusted document A, G [G1, G2], B whose layers scripts can be given, in an interpreter with
// QV and KAVO open and the layer-script host installed.
class LayerScriptInterfaceTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        OpenQvModule(L());
        OpenKavoModule(L());
        InstallLayerScriptHost(fState.get());
        KavoGlobals::AllowLayerScripts = true;
        KavoDoc::AskScriptTrust = nullptr;
        NewDocument();
    }
    void TearDown() override
    {
        // The document goes first, while the interpreter and the host are still up: destroying its
        // layers also clears the global functions bound for their scripts, as the last test
        // checks.
        fDoc.reset();
        InstallLayerScriptHost(nullptr);
        SetLayerScriptArgumentMaker(nullptr);
        KavoGlobals::AllowLayerScripts = false;
        ScriptTest::TearDown();
    }

    // Can be called again within a test: the old document is destroyed and all five layer pointers
    // are set anew, so layer globals made earlier must be set again too. The document owns the
    // layers added to it, and those in G go with G.
    void NewDocument()
    {
        fDoc = std::make_unique<KavoDoc>();
        fDoc->SetScriptTrust(SCRIPT_TRUST_ALLOWED);
        fA = Named(new MeshLayer, "A");
        fDoc->AddLayer(fA);
        fG = Named(new GroupLayer, "G");
        fDoc->AddLayer(fG);
        fG1 = Named(new MeshLayer, "G1");
        fG->AddLayer(fG1);
        fG2 = Named(new MeshLayer, "G2");
        fG->AddLayer(fG2);
        fB = Named(new MeshLayer, "B");
        fDoc->AddLayer(fB);
        // A is the current layer by default, so a script on another layer can show whether its
        // interface follows the scripted layer or the selection.
        fDoc->SetSelLayer(fA);
    }
    // Returns the pointer with its own type, so that fG remains a GroupLayer* and can be given
    // children.
    template <class T>
    static T* Named(T* layer, const char* name)
    {
        layer->SetName(name);
        return layer;
    }

    // The layer's script: LayerScript(si) with the body, counting its runs in Ran.
    void GiveScript(KavoLayer* layer, const std::string& body)
    {
        // The counter gives each script a path of its own, so several layers can be scripted in
        // one test.
        const std::string path = fFolder.Join("script" + std::to_string(++fScripts) + ".lua");
        // Ran goes up before the body starts, so it counts a run even if the body raises an error.
        // "Ran or 0" lets a test leave Ran unset at first.
        test::WriteFile(path, "function LayerScript(si)\n  Ran = (Ran or 0) + 1\n" + body + "\nend\n");
        layer->SetLayerScript(path.c_str());
    }
    // The box is typed KavoLayer whatever the layer's class, and it holds the pointer without
    // owning the layer.
    void SetLayerGlobal(const char* name, KavoLayer* layer)
    {
        tolua_pushusertype(L(), layer, "KavoLayer");
        lua_setglobal(L(), name);
    }
    // Calls the global function with a tool script's interface on the document.
    void CallAsTool(const char* function)
    {
        // The interface lives on the stack for this one call, so a script that stores it is left
        // with a retired object.
        ScriptInterface si(fDoc.get(), nullptr);
        QV_LuaCall call(*fState);
        // A failed ASSERT here leaves only this helper, not the test that called it, which then
        // goes on with its own checks.
        ASSERT_EQ(call.BeginFunctionCall(function), 0);
        call.PushUserType(&si, "ScriptInterface");
        call.CallVoid();
    }

    // The tree by names, groups with their children in brackets.
    static std::string Shape(const std::vector<KavoLayer*>& layers)
    {
        // Built left to right with a space before every entry but the first: "A", then "A G[G1
        // G2]", then "A G[G1 G2] B". The call for a group's children starts from an empty string
        // of its own, and a group without children shows as "G[]".
        std::string shape;
        for (KavoLayer* layer : layers) {
            shape += shape.empty() ? "" : " ";
            shape += layer->Name();
            if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
                std::vector<KavoLayer*> children;
                for (int32_t i = 0; i < group->CountLayers(); ++i)
                    children.push_back(group->Layer(i));
                shape += "[" + Shape(children) + "]";
            }
        }
        return shape;
    }
    std::string Shape() const { return Shape(fDoc->fLayers); }

    // The global as the script's tostring shows it.
    std::string GlobalText(const char* name)
    {
        // Going through tostring lets tests compare any value as text: an unset global reads
        // "nil", a boolean "false", a number "1".
        lua_getglobal(L(), "tostring");
        lua_getglobal(L(), name);
        lua_call(L(), 1, 1);
        // Copied before the pop, because the characters belong to the Lua string and may be
        // collected once it is off the stack.
        const std::string text = lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return text;
    }

    test::TempFolder fFolder { "velmo_layerscriptinterface" };
    int fScripts = 0;
    kavotest::FakeShell fShell;
    std::unique_ptr<KavoDoc> fDoc;
    // Borrowed from fDoc: these dangle as soon as a test deletes the layer or resets the document.
    MeshLayer* fA = nullptr;
    GroupLayer* fG = nullptr;
    MeshLayer* fG1 = nullptr;
    MeshLayer* fG2 = nullptr;
    MeshLayer* fB = nullptr;
};

const char* const kTree = "A G[G1 G2] B";

} // namespace

TEST_F(LayerScriptInterfaceTest, ALayerScriptCannotChangeTheShapeOfTheTreeItIsSteppedIn)
{
    struct Case {
        const char* what;
        const char* scripted;
        const char* body;
        // True steps the scripted layer directly through its own SetCurFrame; false steps the
        // whole document, which reaches the layer while walking the tree.
        bool fromItsOwnFrame;
    };
    // Only the two cases that create a layer assign Result; the others leave it at 'unset', which
    // is why the check below accepts both 'unset' and 'nil'.
    const Case cases[] = {
        { "deletes its own layer", "B", "si:DeleteLayer(si.layer)", true },
        { "deletes a top-level sibling", "A", "si:DeleteLayer(Sibling)", false },
        { "deletes a sibling in its group", "G1", "si:DeleteLayer(GroupSibling)", false },
        { "adds a layer", "A", "Result = tostring(si:CreateNewLayer(1))", false },
        { "duplicates its layer", "A", "Result = tostring(si:DuplicateLayer(si.layer))", false },
        { "moves into a group", "A", "si:PlaceLayerInGroup(si.layer, Group, true)", false },
        { "moves out of its group", "G2", "si:PlaceLayerBehindAnother(si.layer, nil)", false },
        { "moves a sibling behind it", "A", "si:PlaceLayerBehindAnother(Sibling, si.layer)", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh tree, so a case that does change the shape cannot spoil
        // the next.
        NewDocument();
        Run("Ran = 0 Result = 'unset'");
        SetLayerGlobal("Sibling", fB);
        SetLayerGlobal("GroupSibling", fG2);
        SetLayerGlobal("Group", fG);
        // Any name other than A, B or G1 falls through to G2, so a case scripting another layer
        // needs a branch here.
        KavoLayer* scripted = std::string(c.scripted) == "A" ? static_cast<KavoLayer*>(fA)
                            : std::string(c.scripted) == "B" ? static_cast<KavoLayer*>(fB)
                            : std::string(c.scripted) == "G1" ? static_cast<KavoLayer*>(fG1)
                                                              : static_cast<KavoLayer*>(fG2);
        // The current layer, which a tool script's interface names, is the scripted one too.
        fDoc->SetSelLayer(scripted);
        GiveScript(scripted, c.body);
        if (c.fromItsOwnFrame)
            scripted->SetCurFrame(1);
        else
            fDoc->SetCurFrame(1);
        // Shows that the script really ran; without this an unchanged tree would prove nothing.
        EXPECT_EQ(GlobalText("Ran"), "1");
        // The streamed front() is evaluated only when the expectation fails, that is, when there
        // is at least one text.
        EXPECT_TRUE(ConsoleTexts().empty()) << ConsoleTexts().front();
        EXPECT_EQ(Shape(), kTree);
        EXPECT_TRUE(GlobalText("Result") == "unset" || GlobalText("Result") == "nil") << GlobalText("Result");
        EXPECT_EQ(fDoc->fSelLayer, scripted);
    }
}

TEST_F(LayerScriptInterfaceTest, ALayerScriptNamesItsOwnLayerAndKeepsTheOperationsOnItsContent)
{
    // Only B gets points, so the count tells whether the interface works on the scripted layer or
    // on A, the selected one.
    fB->Mesh().AddPoint(QV_Vector2(0.1f, 0.2f), -1, 0);
    // Shifts the layer's own frame against the document's: at document frame 2 the script sees
    // layerFrame 2 + 4 = 6.
    fB->timingOffset = 4;
    GiveScript(fB, "Kind = tolua.type(si.layer)\n"
                   "Counted = si:CountPoints()\n"
                   "LayerFrame = si.layerFrame\n");
    fDoc->SetCurFrame(2);
    EXPECT_EQ(GlobalText("Kind"), "KavoLayer");
    EXPECT_EQ(GlobalText("Counted"), "2") << "the current layer A has none";
    EXPECT_EQ(GlobalText("LayerFrame"), "6");
}

TEST_F(LayerScriptInterfaceTest, ALayerScriptOpensSavesAndReplacesNoDocument)
{
    const std::string path = fFolder.Join("other.velm");
    KavoDoc other;
    other.SetPath(path.c_str());
    // Saved for real, so that LoadDocument answers nil although there is a file at the path.
    ASSERT_EQ(other.Save(nullptr), 0);
    Run(("Path = '" + path + "'").c_str());
    GiveScript(fA, "si:FileOpen(Path) si:FileSaveAs(Path) si:FileImport(Path) si:FileRender(Path)\n"
                   "Loaded = tostring(si:LoadDocument(Path))\n");
    fDoc->SetCurFrame(1);
    EXPECT_EQ(GlobalText("Ran"), "1");
    EXPECT_EQ(GlobalText("Loaded"), "nil");
    // The file commands work by messages to the window, so an empty list means that none of the
    // four got through.
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());
    EXPECT_TRUE(ConsoleTexts().empty()) << ConsoleTexts().front();

    // A tool script's interface still sends them.
    Run("function Tool(si) si:FileOpen(Path) si:FileSaveAs(Path) si:FileImport(Path) si:FileRender(Path) end");
    CallAsTool("Tool");
    // The codes are expected in the order of the calls in Tool.
    EXPECT_EQ(fShell.fWindow.Codes(), (std::vector<int32_t> { 3111, 3114, 3126, 3119 }));
}

TEST_F(LayerScriptInterfaceTest, ALayerScriptInARenderJobOnAWorkerLeavesTheTreeAlone)
{
    // The job below writes JPEG, so the image codecs have to be registered first.
    ASSERT_TRUE(RegisterImageCodecs());
    Run("Ran = 0");
    SetLayerGlobal("Sibling", fB);
    GiveScript(fA, "si:DeleteLayer(Sibling)\nsi:CreateNewLayer(1)\n");
    // G1 deletes itself from inside a group, while A's script above goes for a top-level sibling
    // and also tries to add a layer.
    GiveScript(fG1, "si:DeleteLayer(si.layer)\n");
    fDoc->SetShape(8, 6);
    QV_BaseImage target;
    ASSERT_EQ(target.Allocate(8, 6, 32), 0);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = fDoc.get();
    settings.fTarget = &target;
    settings.fFormat = JpegFormatIndex;
    // Only frame 3 is asked for, yet the scripts run for frames 1, 2 and 3, as the manager steps
    // the document up to it: 3 frames x 2 scripts = 6 runs.
    settings.fStartFrame = settings.fEndFrame = 3;
    KavoRenderMgr manager;
    std::thread worker([&] {
        manager.SetSettings(&settings);
        // The limit on steps keeps a job that never reports its end from hanging the test.
        for (int steps = 0; manager.RenderFrame() && steps < 1000; ++steps) {
        }
    });
    // The interpreter, the document and the manager are used by the worker until here, so they are
    // read only after the join.
    worker.join();
    EXPECT_EQ(KavoRenderMgr::kNoError, manager.Error());
    EXPECT_EQ(GlobalText("Ran"), "6") << "frames 1 to 3, two scripts each";
    EXPECT_EQ(Shape(), kTree);
}

TEST_F(LayerScriptInterfaceTest, AnInterfaceOrPreferencesAScriptKeptAreRetiredAfterTheCall)
{
    fB->Mesh().AddPoint(QV_Vector2(0.1f, 0.2f), -1, 0);
    GiveScript(fB, "Kept = si");
    fDoc->SetCurFrame(1);
    // The pcall turns the error raised by the retired object into values the test can read.
    Run("ok, message = pcall(function() return Kept:CountPoints() end)");
    EXPECT_EQ(GlobalText("ok"), "false");
    EXPECT_NE(GlobalText("message").find("object no longer exists"), std::string::npos) << GlobalText("message");

    // Tool and menu handlers: the caller builds the interface and the preferences for the call.
    Run("Keeper = {}\n"
        "function Keeper:Run(si) KeptTool = si Frames = (Frames or '') .. si.frame end\n"
        "function Keeper:LoadPrefs(prefs) KeptPrefs = prefs end\n");
    MenuScript script(fState.get());
    script.LoadInfo("Keeper");
    {
        // The inner scope ends the life of the interface and the preferences before the script's
        // kept references to them are tried.
        ScriptInterface si(fDoc.get(), nullptr);
        script.Run(&si, fDoc.get());
        // Run twice with one C++ object: the box from the first call is retired, so the second
        // must get a new one to read si.frame. Each run appends frame 1, which gives "11".
        script.Run(&si, fDoc.get());
        QV_Message settings;
        ScriptPrefs prefs(&settings);
        script.LoadPrefs(&prefs);
    }
    EXPECT_EQ(GlobalText("Frames"), "11") << "the same object is handed over again in a new box";
    Run("toolOk, toolMessage = pcall(function() return KeptTool:CountSelectedPoints(true) end)\n"
        "prefsOk, prefsMessage = pcall(function() return KeptPrefs:GetInt('x', 1) end)\n");
    EXPECT_EQ(GlobalText("toolOk"), "false");
    EXPECT_NE(GlobalText("toolMessage").find("object no longer exists"), std::string::npos);
    EXPECT_EQ(GlobalText("prefsOk"), "false");
    EXPECT_NE(GlobalText("prefsMessage").find("object no longer exists"), std::string::npos);
    EXPECT_TRUE(ConsoleTexts().empty()) << ConsoleTexts().front();
}

TEST_F(LayerScriptInterfaceTest, LayersGivenToTheInterfaceMustBelongToItsDocument)
{
    // G1 leaves the document without a script knowing, as the layers palette deletes it: its
    // box is retired, so the interface is never handed it.
    SetLayerGlobal("Gone", fG1);
    // RemoveLayer takes G1 out of the group without destroying it, so the test deletes it itself.
    fG->RemoveLayer(fG1);
    delete fG1;
    KavoDoc other;
    auto* foreign = new AudioLayer;
    other.AddLayer(foreign);
    auto* own = new AudioLayer;
    fDoc->AddLayer(own);
    tolua_pushusertype(L(), foreign, "KavoLayer");
    lua_setglobal(L(), "Foreign");
    tolua_pushusertype(L(), own, "KavoLayer");
    lua_setglobal(L(), "Own");
    // The methods are passed to pcall as plain functions, with si as explicit first argument. The
    // extra parentheses around pcall keep only its first result, so tostring gets the success flag
    // and not the error message as well.
    Run("function Tool(si)\n"
        "  GoneAudio = tostring((pcall(si.LayerAsAudio, si, Gone)))\n"
        "  pcall(si.ShowLayerInLayersPalette, si, Gone)\n"
        "  ForeignAudio = tostring(si:LayerAsAudio(Foreign))\n"
        "  OwnKind = tolua.type(si:LayerAsAudio(Own))\n"
        "end\n");
    fShell.fWindow.fReceived.clear();
    CallAsTool("Tool");
    EXPECT_TRUE(ConsoleTexts().empty()) << ConsoleTexts().front();
    EXPECT_EQ(GlobalText("GoneAudio"), "false");
    // The call with the retired box failed before anything was sent to the palette.
    EXPECT_TRUE(fShell.fPalette.fReceived.empty());
    // A live layer of another document raises no error; the answer is just nil.
    EXPECT_EQ(GlobalText("ForeignAudio"), "nil");
    EXPECT_EQ(GlobalText("OwnKind"), "AudioLayer");
}

TEST_F(LayerScriptInterfaceTest, DeletingALayerRetiresTheBoxesOfItAndOfEveryLayerInside)
{
    SetLayerGlobal("Group", fG);
    SetLayerGlobal("Inner", fG2);
    SetLayerGlobal("Kept", fB);
    // The kinds are read in the same call, right after the deletion, so the boxes must be retired
    // at once and not when the call ends.
    Run("function Tool(si)\n"
        "  si:DeleteLayer(Group)\n"
        "  GroupKind = tolua.type(Group)\n"
        "  InnerKind = tolua.type(Inner)\n"
        "  usable = pcall(si.LayerAsAudio, si, Inner)\n"
        "  KeptKind = tolua.type(Kept)\n"
        "end\n");
    CallAsTool("Tool");
    EXPECT_EQ(Shape(), "A B");
    EXPECT_EQ(GlobalText("GroupKind"), kRetiredLayer);
    EXPECT_EQ(GlobalText("InnerKind"), kRetiredLayer);
    EXPECT_EQ(GlobalText("usable"), "false");
    EXPECT_EQ(GlobalText("KeptKind"), "KavoLayer") << "a layer that stays keeps its box";
}

TEST_F(LayerScriptInterfaceTest, ALayersBoundScriptFunctionGoesWithTheLayer)
{
    GiveScript(fB, "");
    GiveScript(fG1, "");
    // Stepping runs both scripts, and the names of their bound functions are read only after it.
    fDoc->SetCurFrame(1);
    // The names are copied, since the layers holding them are destroyed before the globals are
    // looked up again.
    const std::string outer = fB->scriptGlobalName.Buffer();
    const std::string inner = fG1->scriptGlobalName.Buffer();
    ASSERT_FALSE(outer.empty());
    lua_getglobal(L(), outer.c_str());
    EXPECT_TRUE(lua_isfunction(L(), -1));
    lua_pop(L(), 1);

    SetLayerGlobal("Group", fG);
    Run("function Tool(si) si:DeleteLayer(Group) end");
    CallAsTool("Tool");
    // G1 was not deleted by name but went with its group, and its function went too.
    EXPECT_EQ(GlobalText(inner.c_str()), "nil");
    EXPECT_NE(GlobalText(outer.c_str()), "nil") << "B is still there";

    // Resetting here is fine for TearDown, whose own reset then finds an empty pointer and does
    // nothing.
    fDoc.reset();
    EXPECT_EQ(GlobalText(outer.c_str()), "nil") << "closing the document takes its layers' functions";
}
