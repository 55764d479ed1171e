// Layer scripts through the installed script host: only in documents the user trusts, only from
// regular files, loaded once, bound under a name of the process's own, called per frame under the
// layer-script lock, and re-entered safely when a script sets frames.
#include "lib_kavo/layers/kavolayer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Whether another thread could take the layer-script lock now.
bool LockIsFree()
{
    bool free = false;
    std::thread probe([&free] {
        std::recursive_mutex& lock = KavoLayer::LayerScriptMutex();
        free = lock.try_lock();
        if (free)
            lock.unlock();
    });
    probe.join();
    return free;
}

struct FakeHost {
    static int runs;
    static int calls;
    static int runResult;
    static int bindResult;
    static std::string boundName;
    static std::set<std::string> bound;
    static std::vector<std::string> ranPaths;
    static int depth;
    static int maxDepth;
    static bool unlockedCall;
    static bool moveBones;

    static int RunFile(const char* path)
    {
        unlockedCall |= LockIsFree();
        ++runs;
        ranPaths.push_back(path);
        return runResult;
    }
    static int Bind(const char* name)
    {
        unlockedCall |= LockIsFree();
        boundName = name;
        if (bindResult == 0)
            bound.insert(name);
        return bindResult;
    }
    // A script that sets another frame runs the layer scripts again on the same thread.
    static bool Call(const char* name, KavoDoc*, KavoLayer* layer)
    {
        unlockedCall |= LockIsFree();
        ++calls;
        EXPECT_EQ(bound.count(name), 1u) << name;
        if (moveBones) {
            // Moved without rebuilding the matrices, as a script does through the bindings.
            if (auto* bones = dynamic_cast<BoneLayer*>(layer))
                bones->fSkeleton.GetBone(0)->fAngle = 0.0f;
            return true;
        }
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
int FakeHost::bindResult = 0;
std::string FakeHost::boundName;
std::set<std::string> FakeHost::bound;
std::vector<std::string> FakeHost::ranPaths;
int FakeHost::depth = 0;
int FakeHost::maxDepth = 0;
bool FakeHost::unlockedCall = false;
bool FakeHost::moveBones = false;

const KavoLayerScriptHost kHost = {FakeHost::RunFile, FakeHost::Bind, FakeHost::Call};

int gTrustQuestions = 0;
bool gTrustAnswer = false;

bool AnswerTrust(KavoDoc*)
{
    ++gTrustQuestions;
    return gTrustAnswer;
}

// Scripts allowed by the preference, and a trusting document unless a test says otherwise.
class LayerScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeHost::runs = FakeHost::calls = FakeHost::depth = FakeHost::maxDepth = 0;
        FakeHost::runResult = FakeHost::bindResult = 0;
        FakeHost::ranPaths.clear();
        FakeHost::unlockedCall = FakeHost::moveBones = false;
        KavoLayerScriptHost::Installed = &kHost;
        KavoGlobals::AllowLayerScripts = true;
        KavoDoc::AskScriptTrust = nullptr;
        gTrustQuestions = 0;
        gTrustAnswer = false;
        doc.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
        test::WriteFile(Script("wiggle.lua"), "function LayerScript(moho) end\n");
    }
    void TearDown() override
    {
        KavoLayerScriptHost::Installed = nullptr;
        KavoGlobals::AllowLayerScripts = false;
        KavoDoc::AskScriptTrust = nullptr;
        EXPECT_FALSE(FakeHost::unlockedCall) << "the interpreter was called without the layer-script lock";
        EXPECT_TRUE(LockIsFree()) << "the layer-script lock was kept";
    }

    std::string Script(const char* name) { return folder.Join(name); }

    // A vector layer of the document with the script.
    MeshLayer* ScriptedLayer(KavoDoc& document, const std::string& script)
    {
        MeshLayer* layer = new MeshLayer;
        document.AddLayer(layer);
        layer->SetLayerScript(script.c_str());
        return layer;
    }

    test::TempFolder folder{"velmo_scripts"};
    KavoDoc doc;
};

} // namespace

TEST_F(LayerScriptTest, AScriptThatSetsFramesReentersWithoutDeadlock)
{
    MeshLayer* layer = ScriptedLayer(doc, Script("wiggle.lua"));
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
    MeshLayer* layer = ScriptedLayer(doc, Script("wiggle.lua"));
    // Failing to run and failing to bind both count as a failed load.
    for (int failure = 0; failure < 2; ++failure) {
        FakeHost::runs = FakeHost::calls = 0;
        FakeHost::runResult = failure == 0 ? -5 : 0;
        FakeHost::bindResult = failure == 1 ? 1 : 0;
        layer->SetLayerScript(Script("wiggle.lua").c_str());
        layer->SetCurFrame(1);
        layer->SetCurFrame(2);
        EXPECT_EQ(FakeHost::runs, 1) << failure;
        EXPECT_EQ(FakeHost::calls, 0) << failure;
        EXPECT_TRUE(layer->scriptGlobalName.IsEmpty()) << failure;
        EXPECT_TRUE(layer->scriptLoaded) << failure;
    }
    FakeHost::runResult = FakeHost::bindResult = 0;
    layer->SetLayerScript(Script("wiggle.lua").c_str());
    EXPECT_FALSE(layer->scriptLoaded);
    EXPECT_TRUE(layer->scriptGlobalName.IsEmpty());
    layer->SetCurFrame(3);
    EXPECT_EQ(FakeHost::runs, 2);
    EXPECT_GT(FakeHost::calls, 0);

    // Without a host nothing is called.
    KavoLayerScriptHost::Installed = nullptr;
    int calls = FakeHost::calls;
    layer->SetCurFrame(4);
    EXPECT_EQ(FakeHost::calls, calls);
}

// Adding a layer sets its frame, so reading a document would run its scripts at once: a script
// runs only where the preference is on and the user trusts the document.
TEST_F(LayerScriptTest, ScriptsRunOnlyWithThePreferenceAndTheUsersTrust)
{
    KavoDoc::AskScriptTrust = AnswerTrust;
    struct Case {
        const char* what;
        bool preference;
        bool hookInstalled;
        bool answer;
        int runs;
        int questions;
    } cases[] = {
        {"preference off", false, true, true, 0, 0},
        {"trusted", true, true, true, 1, 1},
        {"distrusted", true, true, false, 0, 1},
        {"no shell to ask", true, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        FakeHost::runs = FakeHost::calls = 0;
        gTrustQuestions = 0;
        gTrustAnswer = c.answer;
        KavoGlobals::AllowLayerScripts = c.preference;
        KavoDoc::AskScriptTrust = c.hookInstalled ? AnswerTrust : nullptr;
        KavoDoc downloaded;
        EXPECT_EQ(downloaded.ScriptTrust(), SCRIPT_TRUST_UNASKED);
        // Two scripted layers over several frames: the document is asked once at most.
        MeshLayer* first = ScriptedLayer(downloaded, Script("wiggle.lua"));
        MeshLayer* second = ScriptedLayer(downloaded, Script("wiggle.lua"));
        first->SetCurFrame(1);
        second->SetCurFrame(1);
        downloaded.SetCurFrame(2);
        EXPECT_EQ(FakeHost::runs, 2 * c.runs) << c.what;
        EXPECT_EQ(FakeHost::calls > 0, c.runs > 0) << c.what;
        EXPECT_EQ(gTrustQuestions, c.questions) << c.what;
    }

    // A layer outside any document has no one who allowed it.
    MeshLayer loose;
    loose.SetLayerScript(Script("wiggle.lua").c_str());
    FakeHost::runs = 0;
    loose.SetCurFrame(1);
    EXPECT_EQ(FakeHost::runs, 0);
}

// Export workers render a copy read back from memory; undo reads into the same document.
TEST_F(LayerScriptTest, CopiesOfADocumentKeepItsAnswerAndNeverAsk)
{
    KavoDoc::AskScriptTrust = AnswerTrust;
    gTrustAnswer = true;
    for (int32_t trust : {SCRIPT_TRUST_ALLOWED, SCRIPT_TRUST_REFUSED, SCRIPT_TRUST_UNASKED}) {
        FakeHost::runs = FakeHost::calls = 0;
        gTrustQuestions = 0;
        KavoDoc original;
        original.SetScriptTrust(trust);
        KavoDoc copy;
        copy.TakeScriptTrust(original);
        // As the reader adds the layers it reads.
        MeshLayer* layer = ScriptedLayer(copy, Script("wiggle.lua"));
        layer->SetCurFrame(3);
        bool runs = trust == SCRIPT_TRUST_ALLOWED;
        EXPECT_EQ(FakeHost::runs, runs ? 1 : 0) << trust;
        EXPECT_EQ(FakeHost::calls > 0, runs) << trust;
        EXPECT_EQ(gTrustQuestions, 0) << "a copy is made on a worker, where nobody can be asked";
        EXPECT_EQ(copy.ScriptTrust(), runs ? SCRIPT_TRUST_ALLOWED : SCRIPT_TRUST_REFUSED) << trust;
        // Init starts the document's contents over, not where it came from.
        copy.Init();
        EXPECT_EQ(copy.ScriptTrust(), runs ? SCRIPT_TRUST_ALLOWED : SCRIPT_TRUST_REFUSED) << trust;
    }
}

// Paths come from documents: a pipe would hold the interpreter and the program for good.
TEST_F(LayerScriptTest, OnlyRegularFilesReachTheInterpreter)
{
    std::string pipe = Script("pipe.lua");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string link = Script("link.lua");
    ASSERT_EQ(symlink(Script("wiggle.lua").c_str(), link.c_str()), 0);
    MeshLayer* layer = ScriptedLayer(doc, Script("wiggle.lua"));
    for (const std::string& path : {pipe, std::string("/dev/zero"), folder.Path(), Script("missing.lua")}) {
        FakeHost::runs = 0;
        layer->SetLayerScript(path.c_str());
        layer->SetCurFrame(1);
        layer->SetCurFrame(2);
        EXPECT_EQ(FakeHost::runs, 0) << path;
        EXPECT_TRUE(layer->scriptLoaded) << "not tried again on every frame: " << path;
    }
    layer->SetLayerScript(link.c_str());
    layer->SetCurFrame(1);
    EXPECT_EQ(FakeHost::runs, 1);
    ASSERT_EQ(FakeHost::ranPaths.size(), 1u);
    EXPECT_EQ(FakeHost::ranPaths[0], link);
}

// An address written with "%u" is cut on 64-bit machines, can be shared by two layers and
// tells scripts where the heap is.
TEST_F(LayerScriptTest, EveryLayerBindsUnderANumberOfItsOwn)
{
    std::set<std::string> names;
    std::vector<MeshLayer*> layers;
    for (int i = 0; i < 4; ++i) {
        layers.push_back(ScriptedLayer(doc, Script("wiggle.lua")));
        layers.back()->SetCurFrame(1);
        std::string name = layers.back()->scriptGlobalName.Buffer();
        ASSERT_EQ(name.rfind("LS_", 0), 0u);
        EXPECT_EQ(name.find_first_not_of("0123456789", 3), std::string::npos) << name;
        char address[32];
        std::snprintf(address, sizeof address, "%" PRIuPTR, reinterpret_cast<uintptr_t>(layers.back()));
        EXPECT_EQ(name.find(address), std::string::npos) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), layers.size());
    // Loading again keeps the layer's own name.
    std::string before = layers[0]->scriptGlobalName.Buffer();
    layers[0]->SetLayerScript(Script("wiggle.lua").c_str());
    layers[0]->SetCurFrame(2);
    EXPECT_EQ(before, layers[0]->scriptGlobalName.Buffer());

    // Numbers drawn on many threads at once never repeat.
    std::vector<std::vector<uint64_t>> drawn(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &drawn] {
            for (int i = 0; i < 1000; ++i)
                drawn[t].push_back(KavoLayer::NextScriptNumber());
        });
    }
    for (std::thread& t : threads)
        t.join();
    std::set<uint64_t> unique;
    for (const auto& numbers : drawn)
        unique.insert(numbers.begin(), numbers.end());
    EXPECT_EQ(unique.size(), 4000u);
    EXPECT_EQ(unique.count(0), 0u);
}

TEST_F(LayerScriptTest, BoneAndSwitchLayersRebuildTheirBonesAfterTheirScript)
{
    FakeHost::moveBones = true;
    for (BoneLayer* layer : {new BoneLayer, static_cast<BoneLayer*>(new SwitchLayer)}) {
        doc.AddLayer(layer);
        test::PlaceBone(layer->fSkeleton, -1, QV_Vector2(0, 0), test::kUp);
        layer->fSkeleton.UpdateBoneMatrix(-1);
        layer->SetLayerScript(Script("wiggle.lua").c_str());
        layer->SetCurFrame(1);
        // The script turned the bone from up to the right; its matrix shows it.
        QV_Vector2 tip(1.0f, 0.0f);
        layer->fSkeleton.GetBone(0)->fMovedMatrix.Transform(tip);
        EXPECT_NEAR(tip.x, 1.0f, 1e-5f) << layer->LayerType();
        EXPECT_NEAR(tip.y, 0.0f, 1e-5f) << layer->LayerType();
    }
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
    for (int32_t type = LT_VECTOR; type <= LT_PATCH; ++type) {
        KavoLayer* layer = KavoLayer::CreateLayerOfType(type);
        doc.AddLayer(layer);
        layer->SetLayerScript(Script("wiggle.lua").c_str());
        int32_t before = FakeHost::calls;
        layer->SetCurFrame(7);
        EXPECT_GT(FakeHost::calls, before) << "type " << type;
    }
}
