// The module KAVO in a real interpreter: the editor settings, the script interface and the
// script preferences as scripts reach them, the font list, and the layer scripts of documents
// the user does not trust, which never reach the interface.
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptprefs.h"
#include "scripting/layerscripthost.h"
#include "scripting/modules/qvmodule.h"
#include "scripting/qv_luacall.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/support/test_files.h"

#include <tolua++.h>

#include <string>

using namespace scripttest;

namespace {

// Opens both modules in a fresh fixture and puts the process-wide settings back afterwards, so a
// test may change KavoGlobals, the font lister or the layer script host without undoing it itself.
class KavoModuleTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Scripts in these tests make QV.Vector2 and QV.Vector3 objects next to the KAVO ones, so
        // both modules have to be open.
        OpenQvModule(L());
        OpenKavoModule(L());
    }
    void TearDown() override
    {
        // The host is installed with the raw pointer fState.get(), so it is let go before the base
        // class takes its turn at tearing down.
        InstallLayerScriptHost(nullptr);
        SetLayerScriptArgumentMaker(nullptr);
        // These are fixed values, not saved ones. The settings test reads GridSize as 20 before it
        // writes, so a new default has to be changed here as well.
        KavoGlobals::AllowLayerScripts = false;
        KavoGlobals::GridOn = false;
        KavoGlobals::GridSize = 20;
        KavoGlobals::BeginnerMode = true;
        ScriptInterface::SetFontLister(nullptr);
        ScriptTest::TearDown();
    }

    // Calls the global function with the object as its one argument.
    void CallWith(const char* function, void* object, const char* typeName)
    {
        QV_LuaCall call(*fState);
        // A failed ASSERT leaves this helper only. The calling test goes on, and its next checks
        // then see globals the script has not set.
        ASSERT_EQ(call.BeginFunctionCall(function), 0);
        call.PushUserType(object, typeName);
        call.CallVoid();
    }
    std::string GlobalText(const char* name)
    {
        lua_getglobal(L(), name);
        // A global that is neither nil, a string nor a number gives "?". That is why the scripts
        // wrap booleans in tostring before they store them. The text is copied into a std::string
        // before the pop, after which Lua may free its own.
        std::string text = lua_isnil(L(), -1) ? "nil" : (lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?");
        lua_pop(L(), 1);
        return text;
    }
};

} // namespace

TEST_F(KavoModuleTest, TheEditorSettingsAreClassFieldsOfKavoGlobals)
{
    // The setting is an integer, so 12.7 is cut to 12, not rounded to 13. Assigning nil to a
    // boolean setting is accepted and means false.
    Run("size = KAVO.KavoGlobals.GridSize\n"
        "KAVO.KavoGlobals.GridSize = 12.7\n"
        "KAVO.KavoGlobals.GridOn = true\n"
        "KAVO.KavoGlobals.BeginnerMode = nil\n"
        "snapping = tostring(KAVO.KavoGlobals.GridSnapping)\n");
    EXPECT_EQ(GlobalText("size"), "20");
    EXPECT_EQ(GlobalText("snapping"), "true");
    EXPECT_EQ(KavoGlobals::GridSize, 12);
    EXPECT_TRUE(KavoGlobals::GridOn);
    EXPECT_FALSE(KavoGlobals::BeginnerMode);
    // A string is no boolean: the assignment raises an error and the setting keeps its value. The
    // error message stays on the stack, hence the lua_settop that follows.
    EXPECT_NE(luaL_dostring(L(), "KAVO.KavoGlobals.GridOn = 'yes'"), 0);
    lua_settop(L(), 0);
    EXPECT_TRUE(KavoGlobals::GridOn);
    Run("assert(KAVO.ScriptInterface and KAVO.ScriptPrefs and KAVO.KavoView)");
    // Only the host makes them: a document's script cannot build preferences of its own.
    Run("assert(KAVO.ScriptPrefs.new == nil and KAVO.ScriptPrefs.new_local == nil)\n"
        "assert(KAVO.ScriptInterface.new == nil and not pcall(KAVO.ScriptPrefs))");
}

TEST_F(KavoModuleTest, HandlersReachTheDocumentThroughTheInterface)
{
    kavotest::FakeShell shell;
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    // Set before the interface is made, so that the handler reads 3 as si.frame.
    doc.fCurFrame = 3;
    ScriptInterface si(&doc, nullptr);
    // Snapping goes to the nearest grid line on both sides of zero: with a grid of 0.5, 0.3 lies
    // 0.6 steps out and goes to 0.5, and -0.3 goes to -0.5. The frame 12.9 is cut to 12.
    Run("function Handler(si)\n"
        "  frame = si.frame\n"
        "  si.frame = 12.9\n"
        "  kind = tolua.type(si.layer)\n"
        "  si.gridSize = 0.5\n"
        "  local v = QV.Vector2:new_local()\n"
        "  v.x = 0.3 v.y = -0.3\n"
        "  si:SnapToGrid(v)\n"
        "  snapped = v.x .. ',' .. v.y\n"
        "  points = si:CountPoints()\n"
        "  noise = tolua.type(si:NoiseVector(QV.Vector3:new_local(), 1, 1))\n"
        "  nextFile = tostring(si:GetNextFile())\n"
        "  si:FileSaveAs('/d/x.velm')\n"
        "end\n");
    CallWith("Handler", &si, "ScriptInterface");
    EXPECT_TRUE(ConsoleTexts().empty()) << ConsoleTexts().front();
    EXPECT_EQ(GlobalText("frame"), "3");
    EXPECT_EQ(si.fFrame, 12);
    // The layer is a MeshLayer, but the script sees the declared base type.
    EXPECT_EQ(GlobalText("kind"), "KavoLayer");
    EXPECT_EQ(GlobalText("snapped"), "0.5,-0.5");
    EXPECT_EQ(GlobalText("points"), "0");
    EXPECT_EQ(GlobalText("noise"), "QV_Vector3");
    EXPECT_EQ(GlobalText("nextFile"), "nil");
    EXPECT_EQ(shell.fWindow.LastText("path"), "/d/x.velm");
    // Collects while doc and si still exist, so the vectors the handler made are freed here. The
    // interface and the layer belong to C++, and the collector has to leave them alone.
    lua_gc(L(), LUA_GCCOLLECT, 0);
}

TEST_F(KavoModuleTest, PlacingInAGroupFromAScriptAppendsUnlessAskedOtherwise)
{
    KavoDoc doc;
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* first = new MeshLayer;
    first->SetName("first");
    doc.AddLayer(first);
    auto* second = new MeshLayer;
    second->SetName("second");
    doc.AddLayer(second);
    auto* third = new MeshLayer;
    third->SetName("third");
    doc.AddLayer(third);
    ScriptInterface si(&doc, nullptr);
    // The layers reach the script as the base type, as the interface's own fields give them.
    lua_newtable(L());
    // Lua counts from 1, so in the script Layers[1] is the group and Layers[2] to Layers[4] are
    // first, second and third.
    KavoLayer* layers[] = { group, first, second, third };
    for (int i = 0; i < 4; ++i) {
        tolua_pushusertype(L(), layers[i], "KavoLayer");
        lua_rawseti(L(), -2, i + 1);
    }
    lua_setglobal(L(), "Layers");
    // Two calls without the last argument append, giving first, second. The call with false then
    // puts third in front, giving third, first, second.
    Run("function Place(si)\n"
        "  si:PlaceLayerInGroup(Layers[2], Layers[1])\n"
        "  si:PlaceLayerInGroup(Layers[3], Layers[1])\n"
        "  si:PlaceLayerInGroup(Layers[4], Layers[1], false)\n"
        "end\n");
    CallWith("Place", &si, "ScriptInterface");
    ASSERT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(0), third);
    EXPECT_EQ(group->Layer(1), first);
    EXPECT_EQ(group->Layer(2), second);
}

TEST_F(KavoModuleTest, ScriptPreferencesStoreTextsInTheSettingsRecord)
{
    QV_Message settings;
    ScriptPrefs prefs(&settings);
    // Numbers are cut to integers on the way in (4.8 gives 4) and in the default as well (7.9
    // gives 7). Double quotes are dropped from stored strings, so a "b" comes back as a b. A nil
    // default is handed back as nil.
    Run("function SavePrefs(prefs)\n"
        "  prefs:SetInt('Tool.Count', 4.8)\n"
        "  prefs:SetString('Tool.Name', 'a \"b\"')\n"
        "  prefs:SetBool('Tool.On', true)\n"
        "end\n"
        "function LoadPrefs(prefs)\n"
        "  count = prefs:GetInt('Tool.Count', 0)\n"
        "  missing = prefs:GetInt('Tool.Missing', 7.9)\n"
        "  name = prefs:GetString('Tool.Name', '')\n"
        "  none = tostring(prefs:GetString('Tool.Nothing', nil))\n"
        "  on = tostring(prefs:GetBool('Tool.On', false))\n"
        "end\n");
    CallWith("SavePrefs", &prefs, "ScriptPrefs");
    CallWith("LoadPrefs", &prefs, "ScriptPrefs");
    EXPECT_TRUE(ConsoleTexts().empty());
    EXPECT_EQ(GlobalText("count"), "4");
    EXPECT_EQ(GlobalText("missing"), "7");
    EXPECT_EQ(GlobalText("name"), "a b");
    EXPECT_EQ(GlobalText("none"), "nil");
    EXPECT_EQ(GlobalText("on"), "true");
}

TEST_F(KavoModuleTest, TheFontListComesInAlphabeticalOrder)
{
    QV_TextList list(1);
    // Listing fonts needs no document, so both pointers may be null here.
    ScriptInterface si(nullptr, nullptr);
    si.FillInFontList(list);
    EXPECT_EQ(list.CountItems(), 0) << "no fonts known yet";
    // The names come unsorted on purpose, so the order checked below can only come from
    // FillInFontList.
    ScriptInterface::SetFontLister([](std::vector<std::string>& names) { names = { "Zeta", "Alpha", "Mono" }; });
    si.FillInFontList(list);
    ASSERT_EQ(list.CountItems(), 3);
    EXPECT_STREQ(list.ItemAt(0)->Buffer(), "Alpha");
    EXPECT_STREQ(list.ItemAt(1)->Buffer(), "Mono");
    EXPECT_STREQ(list.ItemAt(2)->Buffer(), "Zeta");
}

// The interface can delete layers, send file commands and list folders: a document's own
// script gets it only once the user trusts that document.
TEST_F(KavoModuleTest, OnlyTrustedDocumentsLayerScriptsReceiveTheInterface)
{
    test::TempFolder folder("velmo_kavolayerscripts");
    const std::string path = folder.Join("planted.lua");
    // The script notes what it was given before it tries to delete its layer, so a leak of the
    // interface shows twice: in Received and in the layer count.
    test::WriteFile(path, "function LayerScript(si)\n"
                          "  Received = tolua.type(si)\n"
                          "  if si and si.document then si:DeleteLayer(si.layer) end\n"
                          "end\n");
    InstallLayerScriptHost(fState.get());
    // With nobody to ask, a document whose trust is still unasked has to be treated like a refused
    // one.
    KavoDoc::AskScriptTrust = nullptr;
    struct Case {
        const char* what;
        bool preference;
        int32_t trust;
    };
    // The preference and the document's trust are both required. Each case fails one of them and
    // meets the other, so neither check can stand in for the other.
    for (const Case& c : { Case { "refused", true, SCRIPT_TRUST_REFUSED },
                           Case { "never asked", true, SCRIPT_TRUST_UNASKED },
                           Case { "preference off", false, SCRIPT_TRUST_ALLOWED } }) {
        KavoGlobals::AllowLayerScripts = c.preference;
        KavoDoc downloaded;
        downloaded.SetScriptTrust(c.trust);
        downloaded.AddLayer(new MeshLayer);
        auto* layer = new MeshLayer;
        downloaded.AddLayer(layer);
        downloaded.SetSelLayer(layer);
        layer->SetLayerScript(path.c_str());
        layer->SetCurFrame(1);
        // "nil" covers both a script that did not run and one that ran without an argument, since
        // tolua.type(nil) is the text "nil" too.
        EXPECT_EQ(GlobalText("Received"), "nil") << c.what;
        EXPECT_EQ(downloaded.CountLayers(), 2) << c.what;

        // Even asked directly, the module's argument maker refuses it.
        LayerScriptArgument argument;
        EXPECT_FALSE(MakeLayerScriptInterface(&downloaded, layer, &argument)) << c.what;
        EXPECT_EQ(argument.object, nullptr);
    }

    // This case comes last because Received is a global that is not reset. It also shows that the
    // script can run at all, which the refusals above do not prove.
    KavoGlobals::AllowLayerScripts = true;
    KavoDoc trusted;
    trusted.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    auto* layer = new MeshLayer;
    trusted.AddLayer(layer);
    layer->SetLayerScript(path.c_str());
    // This time the script gets as far as asking for the deletion of its layer, so nothing uses
    // the pointer after this call.
    layer->SetCurFrame(1);
    EXPECT_EQ(GlobalText("Received"), "ScriptInterface");
}

TEST_F(KavoModuleTest, WrongArgumentsRaiseTheMembersErrorAndChangeNothing)
{
    KavoDoc doc;
    doc.AddLayer(new MeshLayer);
    ScriptInterface si(&doc, nullptr);
    // Each call is wrapped in pcall, so one error does not keep the later ones from being tried.
    // The three mistakes are a text, a nil and an unsuitable argument list.
    Run("function Misuse(si)\n"
        "  local ok, message = pcall(si.CreateNewLayer, si, 'vector')\n"
        "  created = message\n"
        "  ok, message = pcall(si.SnapToGrid, si, nil)\n"
        "  snapped = message\n"
        "  ok, message = pcall(si.CountSelectedEdges, si, true, 1)\n"
        "  counted = message\n"
        "end\n");
    CallWith("Misuse", &si, "ScriptInterface");
    EXPECT_NE(GlobalText("created").find("error in function 'CreateNewLayer'"), std::string::npos) << GlobalText("created");
    EXPECT_NE(GlobalText("snapped").find("SnapToGrid"), std::string::npos);
    EXPECT_NE(GlobalText("counted").find("CountSelectedEdges"), std::string::npos);
    // Still the one layer added above: the arguments are checked before CreateNewLayer does its
    // work.
    EXPECT_EQ(doc.CountLayers(), 1);
}
