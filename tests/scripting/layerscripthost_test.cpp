// Layer scripts through the installed host and a real interpreter: loading and binding once,
// failing files, the document's permission, the time limit, the argument, and layer scripts
// on another thread beside tool handlers.
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/application/scriptmutex.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/layerscripthost.h"
#include "scripting/qv_luacall.h"
#include <tolua++.h>

#include "scriptprobe_bind.h"
#include "tests/scripting/scriptprobe.h"
#include "tests/support/test_files.h"

#include <atomic>
#include <thread>

using namespace scripttest;

namespace {

// Runs Lua files as layer scripts: a MeshLayer in a KavoDoc gets a script path, SetCurFrame makes
// the installed host load the file and call its LayerScript, and the tests read the effects from
// Lua globals and console lines. A script runs here with the preference AllowLayerScripts on and
// the document's trust set to allowed, which SetUp provides and some tests take away. The
// installed host, the time limit, the argument maker and the preference are program-wide state, so
// TearDown resets them for the next test.
class LayerScriptHostTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InstallLayerScriptHost(fState.get());
        KavoGlobals::AllowLayerScripts = true;
        KavoDoc::AskScriptTrust = nullptr;
        fDoc = std::make_unique<KavoDoc>();
        fDoc->SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    }
    void TearDown() override
    {
        // The document and its layers go while the host and the interpreter still exist; the host
        // is taken away next and the interpreter's fixture ends last.
        fDoc.reset();
        InstallLayerScriptHost(nullptr);
        SetLayerScriptArgumentMaker(nullptr);
        LayerScriptTimeLimit = 5.0;
        KavoGlobals::AllowLayerScripts = false;
        KavoDoc::AskScriptTrust = nullptr;
        ScriptTest::TearDown();
    }

    std::string Script(const char* name, const char* source)
    {
        // The same name gives the same path, so a second call overwrites the file; the
        // failing-file test uses this to repair a script in place.
        const std::string path = fFolder.Join(name);
        test::WriteFile(path, source);
        return path;
    }

    MeshLayer* ScriptedLayer(KavoDoc& document, const std::string& path)
    {
        // The document takes over the layer; the returned pointer is valid as long as the document
        // lives.
        MeshLayer* layer = new MeshLayer;
        document.AddLayer(layer);
        layer->SetLayerScript(path.c_str());
        return layer;
    }

    // A global that was not set reads as 0, because lua_tonumber gives 0 for nil. The value is
    // popped, so the stack checks at the end of a test still find 0.
    double Global(const char* name)
    {
        lua_getglobal(L(), name);
        const double value = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        return value;
    }

    test::TempFolder fFolder { "velmo_layerscripts" };
    std::unique_ptr<KavoDoc> fDoc;
};

const char* kCountingScript =
    "Loads = (Loads or 0) + 1\n"
    "function LayerScript(interface) Calls = (Calls or 0) + 1 end\n";

} // namespace

TEST_F(LayerScriptHostTest, TheStartUpInstallsTheHostAndTakingItAwayStopsScripts)
{
    EXPECT_NE(KavoLayerScriptHost::Installed, nullptr);
    InstallLayerScriptHost(nullptr);
    EXPECT_EQ(KavoLayerScriptHost::Installed, nullptr);
    InstallLayerScriptHost(fState.get());
    EXPECT_NE(KavoLayerScriptHost::Installed, nullptr);
}

TEST_F(LayerScriptHostTest, TheFirstRunLoadsAndBindsAndEveryFrameCallsTheBoundFunction)
{
    MeshLayer* layer = ScriptedLayer(*fDoc, Script("count.lua", kCountingScript));
    // The baseline is taken after the path is set, so the test holds whether or not setting it
    // already called the script.
    const double callsAfterAdding = Global("Calls");
    layer->SetCurFrame(1);
    layer->SetCurFrame(2);
    EXPECT_EQ(Global("Loads"), 1);
    EXPECT_EQ(Global("Calls"), callsAfterAdding + 2);
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix "LS_".
    EXPECT_EQ(std::string(layer->scriptGlobalName.Buffer()).rfind("LS_", 0), 0u);

    // Another layer's file defines LayerScript anew; the first layer keeps calling its own.
    MeshLayer* other = ScriptedLayer(*fDoc, Script("other.lua", "function LayerScript() Others = (Others or 0) + 1 end"));
    other->SetCurFrame(1);
    const double calls = Global("Calls");
    layer->SetCurFrame(3);
    EXPECT_EQ(Global("Calls"), calls + 1);
    EXPECT_STRNE(layer->scriptGlobalName.Buffer(), other->scriptGlobalName.Buffer());
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_TRUE(ConsoleLines().empty());
}

TEST_F(LayerScriptHostTest, AFailingFileIsNotRunAgainUntilItsPathIsSetAgain)
{
    const std::string path = Script("failing.lua", "Loads = (Loads or 0) + 1\nerror('bad layer script')\n");
    MeshLayer* layer = ScriptedLayer(*fDoc, path);
    layer->SetCurFrame(1);
    layer->SetCurFrame(2);
    EXPECT_EQ(Global("Loads"), 1);
    EXPECT_EQ(ConsoleLines().size(), 1u) << "the error shows once";
    EXPECT_TRUE(layer->scriptGlobalName.IsEmpty());

    // The path text is unchanged; setting it again is what allows another load. Loads then reads
    // 2: one from the failing file, which counts before its error, and one from the repaired file.
    Script("failing.lua", kCountingScript);
    layer->SetLayerScript(path.c_str());
    layer->SetCurFrame(3);
    EXPECT_EQ(Global("Loads"), 2);
    EXPECT_GE(Global("Calls"), 1);

    // A file without LayerScript loads but binds nothing and is not run again either.
    Run("LayerScript = nil");
    const std::string plain = Script("plain.lua", "Plain = (Plain or 0) + 1\n");
    MeshLayer* unbound = ScriptedLayer(*fDoc, plain);
    unbound->SetCurFrame(1);
    unbound->SetCurFrame(2);
    EXPECT_EQ(Global("Plain"), 1);
    EXPECT_TRUE(unbound->scriptGlobalName.IsEmpty());
}

TEST_F(LayerScriptHostTest, AnUntrustedDocumentsScriptNeverRunsNotEvenItsTopLevelChunk)
{
    struct Case {
        const char* what;
        bool preference;
        int32_t trust;
    };
    const Case cases[] = {
        { "refused", true, SCRIPT_TRUST_REFUSED },
        { "never asked, nobody to ask", true, SCRIPT_TRUST_UNASKED },
        { "preference off", false, SCRIPT_TRUST_ALLOWED },
    };
    const std::string path = Script("planted.lua", "Planted = true\nfunction LayerScript() Called = true end\n");
    for (const Case& c : cases) {
        KavoGlobals::AllowLayerScripts = c.preference;
        KavoDoc downloaded;
        downloaded.SetScriptTrust(c.trust);
        MeshLayer* layer = ScriptedLayer(downloaded, path);
        layer->SetCurFrame(1);
        layer->SetCurFrame(2);
        // Run leaves the two results at stack positions 1 and 2, which holds because each turn
        // ends by emptying the stack.
        Run("return Planted, Called");
        EXPECT_TRUE(lua_isnil(L(), 1)) << c.what;
        EXPECT_TRUE(lua_isnil(L(), 2)) << c.what;
        lua_settop(L(), 0);
    }
    // The host itself asks the document again before each call: a bound name of a document
    // that is no longer trusted is not called.
    KavoGlobals::AllowLayerScripts = true;
    MeshLayer* layer = ScriptedLayer(*fDoc, path);
    layer->SetCurFrame(1);
    // The permitted call just before set Called; clearing it means that a value found below could
    // come from the refused call alone.
    Run("Called = nil");
    fDoc->SetScriptTrust(SCRIPT_TRUST_REFUSED);
    EXPECT_FALSE(KavoLayerScriptHost::Installed->CallLayerScript(layer->scriptGlobalName.Buffer(), fDoc.get(), layer));
    Run("return Called");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_settop(L(), 0);
}

TEST_F(LayerScriptHostTest, ALoopingScriptIsStoppedAtTheTimeLimitWithAnErrorInTheConsole)
{
    LayerScriptTimeLimit = 0.2;
    MeshLayer* looping = ScriptedLayer(*fDoc, Script("loop.lua", "function LayerScript() while true do end end\n"));
    looping->SetCurFrame(1);
    std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find("time limit"), std::string::npos) << lines.back().text;
    EXPECT_TRUE(lines.back().color == kDarkRed);

    // Starts the console afresh, so that the count of one line below covers the second script and
    // not the first one's error.
    CloseConsole();
    MeshLayer* stuck = ScriptedLayer(*fDoc, Script("stuck.lua", "while true do end\n"));
    stuck->SetCurFrame(1);
    lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u) << "the top-level chunk has the same limit";
    EXPECT_NE(lines[0].text.find("time limit"), std::string::npos);
    EXPECT_TRUE(stuck->scriptGlobalName.IsEmpty());

    // Tool handlers, the program's own scripts, have no limit.
    Run("Tool = {} function Tool:Work() local n = 0 for i = 1, 3000000 do n = n + 1 end return n > 0 end");
    // LayerScriptTimeLimit is still 0.2 here, so the handler's loop runs with the short limit in
    // force for layer scripts.
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginMethodCall("Tool", "Work"), 0);
    bool done = false;
    EXPECT_EQ(call.CallBool(done), 0);
    EXPECT_TRUE(done);
}

namespace {

int gReleased = 0;

// Hands over a heap object together with the function that frees it. The probe carries the layer's
// current frame, so the script's Seen shows which call it was made for.
bool MakeProbe(KavoDoc*, KavoLayer* layer, LayerScriptArgument* argument)
{
    ScriptProbe* probe = new ScriptProbe;
    probe->fValue = layer->curFrame;
    argument->object = probe;
    argument->typeName = "ScriptProbe";
    argument->release = [](void* object) {
        ++gReleased;
        delete static_cast<ScriptProbe*>(object);
    };
    return true;
}

} // namespace

TEST_F(LayerScriptHostTest, TheScriptReceivesTheInstalledArgumentWhichIsReleasedAfterTheCall)
{
    tolua_scriptprobe_open(L());
    lua_settop(L(), 0);
    MeshLayer* layer = ScriptedLayer(*fDoc, Script("seen.lua", "function LayerScript(probe) Seen = probe and probe.fValue or -1 end\n"));
    layer->SetCurFrame(4);
    // The script turns a nil argument into -1, so frame 4 leaves no trace in Seen.
    EXPECT_EQ(Global("Seen"), -1) << "nil without a maker";
    SetLayerScriptArgumentMaker(MakeProbe);
    gReleased = 0;
    layer->SetCurFrame(7);
    EXPECT_EQ(Global("Seen"), 7);
    EXPECT_EQ(gReleased, 1);
}

TEST_F(LayerScriptHostTest, LayerScriptsOnARenderThreadAndToolHandlersDoNotMix)
{
    EXPECT_EQ(&KavoLayer::LayerScriptMutex(), &ScriptMutex()) << "one lock for both";
    MeshLayer* layer = ScriptedLayer(*fDoc, Script("frames.lua",
        "function LayerScript() Frames = (Frames or 0) + 1 end\n"));
    // The first call loads and binds the file on this thread, and Frames is set back to 0 after
    // it, so the threads below start with a bound function and an exact count.
    layer->SetCurFrame(0);
    Run("Frames = 0 Tool = {} function Tool:Label(n) return 'tool ' .. n end");
    const int kCalls = 1000;
    std::atomic<int> wrong { 0 };
    // Frames run from 1 while the layer stands at 0, so each of the 1000 calls changes the frame.
    std::thread render([&] {
        for (int frame = 1; frame <= kCalls; ++frame)
            layer->SetCurFrame(frame);
    });
    std::thread tool([&] {
        for (int i = 0; i < kCalls; ++i) {
            QV_LuaCall call(*fState);
            QV_String label;
            if (call.BeginMethodCall("Tool", "Label") != 0) {
                ++wrong;
                continue;
            }
            call.PushNumber(i);
            // The label must carry this turn's own number: for i = 12 it is "tool 12". Arguments
            // or results mixed up between the threads would give another text.
            if (call.CallString(label) != 0 || std::string(label.Buffer()) != "tool " + std::to_string(i))
                ++wrong;
        }
    });
    render.join();
    tool.join();
    EXPECT_EQ(wrong.load(), 0);
    // An update lost between the threads would leave the count below 1000.
    EXPECT_EQ(Global("Frames"), kCalls);
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_TRUE(ConsoleLines().empty());
    EXPECT_EQ(ScriptConsoleQueuedLines(), 0);
}
