// The hooks the application installs into the document model.
#include "app/kavo.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/core/application/alert.h"
#include "framework/core/application/printscripterror.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/resourceimages.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/qv_luaconsole.h"

// Export workers walk channel tables (durations) while the interface thread lists them.
TEST(KavoModelHooksTest, ChannelIconsAreInterfacePicturesOnAnyThread)
{
    // The pictures are dropped before the hooks go in, so the walks below do not start from ones
    // held for an earlier test.
    ReleaseResourceImages();
    InstallModelHooks();
    // Every call builds its own group and mesh, so the two threads share no layer. What they do
    // share is whatever the installed hooks reach, and that is what the twenty rounds put under
    // load.
    auto walk = [] {
        GroupLayer group;
        group.AddLayer(new MeshLayer);
        for (int round = 0; round < 20; ++round)
            group.AnimDuration();
    };
    // The worker and this thread make the same walk at the same time. The join comes before the
    // checks, so those run with one thread left.
    std::thread worker(walk);
    walk();
    worker.join();

    MeshLayer layer;
    KavoLayerChannel info;
    // The vector layer's own 18 entries come before the base's.
    layer.GetChannelInfo(18, info);
    // The vector layer's entries take indices 0 to 17, so 18 is the first entry of the base.
    EXPECT_EQ(info.icon, GetResourceImage("channel_layer_t"));
    // Entry 27 is the tenth of the base (27 - 18 = 9, counted from zero) and 28 the eleventh. Both
    // must give the very same picture pointer, not an equal copy.
    layer.GetChannelInfo(27, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics"));
    layer.GetChannelInfo(28, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics")) << "entries share their picture";

    // The hooks are static and outlive this test. They are set back to null because the next test
    // first checks what a colour key reads without a hook.
    KavoLayerChannel::LookupIcon = nullptr;
    KavoGlobals::LookupInterfaceColor = nullptr;
    ReleaseResourceImages();
    ClearRecordedAlerts();
}

// Notes draw in the interface colours, which the document model reads by their settings keys.
TEST(KavoModelHooksTest, InterfaceColoursAreReadByKeyAtTheTimeOfDrawing)
{
    // This has to run before InstallModelHooks, as afterwards the key reads the real interface
    // colour.
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("Text")), PackColor(rgb_color{0, 0, 0, 255}))
        << "without the hook every key reads opaque black";
    InstallModelHooks();
    // InterfaceColor gives access to the live entry, so the old value is copied out here and
    // written back below for later tests.
    const rgb_color saved = InterfaceColor(IC_TOOL_TIP_BACKGROUND);
    InterfaceColor(IC_TOOL_TIP_BACKGROUND) = rgb_color{12, 34, 56, 255};
    // The colour was changed after the hook was installed, so a hook that had copied the colours
    // at installation would fail here.
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("ToolTipBackground")), PackColor(rgb_color{12, 34, 56, 255}));
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("Text")), PackColor(InterfaceColor(IC_TEXT)));
    InterfaceColor(IC_TOOL_TIP_BACKGROUND) = saved;

    KavoLayerChannel::LookupIcon = nullptr;
    KavoGlobals::LookupInterfaceColor = nullptr;
    ReleaseResourceImages();
}

// The start-up hands PrintScriptError to the console and layer scripts to the interpreter; the
// shut-down takes both back.
TEST(KavoScriptHostTest, StartingTheScriptHostInstallsTheConsoleAndTheLayerScriptHost)
{
    Kavo application;
    // Building the application alone installs no script host; StartScriptHost does that.
    EXPECT_EQ(KavoLayerScriptHost::Installed, nullptr);
    application.StartScriptHost();
    ASSERT_NE(application.ScriptState(), nullptr);
    EXPECT_NE(KavoLayerScriptHost::Installed, nullptr);
    ClearRecordedScriptErrors();
    PrintScriptError("K_Mesh:GetPoint - out of range");
    // A script error is recorded when no console takes it. The count is therefore 0 here and 1
    // after StopScriptHost, which shows both directions of the hand-over.
    EXPECT_EQ(RecordedScriptErrorCount(), 0) << "the console took the line";
    ASSERT_NE(QV_LuaConsole::Current(), nullptr);
    EXPECT_STREQ(QV_LuaConsole::Current()->ConsoleView()->LineText(0), "K_Mesh:GetPoint - out of range");

    application.StopScriptHost();
    EXPECT_EQ(application.ScriptState(), nullptr);
    EXPECT_EQ(KavoLayerScriptHost::Installed, nullptr);
    EXPECT_EQ(QV_LuaConsole::Current(), nullptr) << "the console closes with the host";
    PrintScriptError("after");
    EXPECT_EQ(RecordedScriptErrorCount(), 1);
    ClearRecordedScriptErrors();
}
