// Layer scripts through the installed script host: loaded once, called per frame, and re-entered
// safely when a script sets frames.
#include "lib_kavo/layers/kavolayer.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/meshlayer.h"

#include <gtest/gtest.h>

namespace {

struct FakeHost {
    static int runs;
    static int calls;
    static int runResult;
    static std::string boundName;
    static int depth;
    static int maxDepth;

    static int RunFile(const char*)
    {
        ++runs;
        return runResult;
    }
    static int Bind(const char* name)
    {
        boundName = name;
        return 0;
    }
    // A script that sets another frame runs the layer scripts again on the same thread.
    static bool Call(const char* name, KavoDoc*, KavoLayer* layer)
    {
        ++calls;
        EXPECT_EQ(boundName, name);
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (depth < 3)
            layer->SetCurFrame(layer->curFrame + 1);
        --depth;
        return true;
    }
};

int FakeHost::runs = 0;
int FakeHost::calls = 0;
int FakeHost::runResult = 0;
std::string FakeHost::boundName;
int FakeHost::depth = 0;
int FakeHost::maxDepth = 0;

const KavoLayerScriptHost kHost = {FakeHost::RunFile, FakeHost::Bind, FakeHost::Call};

class LayerScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeHost::runs = FakeHost::calls = FakeHost::depth = FakeHost::maxDepth = 0;
        FakeHost::runResult = 0;
        KavoLayerScriptHost::Installed = &kHost;
    }
    void TearDown() override { KavoLayerScriptHost::Installed = nullptr; }
};

} // namespace

TEST_F(LayerScriptTest, AScriptThatSetsFramesReentersWithoutDeadlock)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    layer->SetLayerScript("wiggle.lua");
    layer->SetCurFrame(1);
    EXPECT_EQ(FakeHost::runs, 1);
    EXPECT_EQ(FakeHost::maxDepth, 3);
    EXPECT_EQ(FakeHost::calls, 3);
    EXPECT_EQ(FakeHost::boundName.rfind("LS_", 0), 0u);
    EXPECT_STREQ(layer->scriptGlobalName.Buffer(), FakeHost::boundName.c_str());
    layer->SetCurFrame(5);
    EXPECT_EQ(FakeHost::runs, 1) << "loaded once";
}

TEST_F(LayerScriptTest, AFailingScriptIsNotRetriedUntilItsPathIsSetAgain)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    FakeHost::runResult = -5;
    layer->SetLayerScript("broken.lua");
    layer->SetCurFrame(1);
    layer->SetCurFrame(2);
    EXPECT_EQ(FakeHost::runs, 1);
    EXPECT_EQ(FakeHost::calls, 0);
    EXPECT_TRUE(layer->scriptGlobalName.IsEmpty());
    FakeHost::runResult = 0;
    layer->SetLayerScript("broken.lua");
    layer->SetCurFrame(3);
    EXPECT_EQ(FakeHost::runs, 2);
    EXPECT_GT(FakeHost::calls, 0);

    // Without a document or without a host nothing is called.
    MeshLayer loose;
    loose.SetLayerScript("x.lua");
    loose.SetCurFrame(1);
    EXPECT_EQ(FakeHost::runs, 3);
    KavoLayerScriptHost::Installed = nullptr;
    int calls = FakeHost::calls;
    layer->SetCurFrame(4);
    EXPECT_EQ(FakeHost::calls, calls);
}

TEST(LayerScriptMutexTest, LayersBuiltOnManyThreadsShareOneLock)
{
    std::vector<std::recursive_mutex*> seen(8, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([i, &seen, &ready] {
            ready++;
            while (ready.load() < 8) {
            }
            KavoLayer layer;
            seen[i] = &KavoLayer::LayerScriptMutex();
            // Held twice on one thread, as a script that sets frames does.
            std::lock_guard<std::recursive_mutex> outer(*seen[i]);
            std::lock_guard<std::recursive_mutex> inner(*seen[i]);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (std::recursive_mutex* m : seen)
        EXPECT_EQ(m, seen[0]);
}

TEST_F(LayerScriptTest, EveryKindRunsItsScriptAfterAFrameChange)
{
    KavoDoc doc;
    for (int32_t type = LT_VECTOR; type <= LT_PATCH; ++type) {
        KavoLayer* layer = KavoLayer::CreateLayerOfType(type);
        doc.AddLayer(layer);
        layer->SetLayerScript("per-frame.lua");
        int32_t before = FakeHost::calls;
        layer->SetCurFrame(7);
        EXPECT_GT(FakeHost::calls, before) << "type " << type;
    }
}
