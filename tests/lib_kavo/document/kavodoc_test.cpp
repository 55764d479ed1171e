// The document's layer tree: depth-first numbers, lookups by number and membership.
#include "lib_kavo/document/kavodoc.h"

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/layers/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/meshlayer.h"

#include <gtest/gtest.h>

namespace {

// A layer of a group type that holds no children of its own.
class FakeBoneLayer : public KavoLayer {
public:
    int32_t LayerType() const override { return LT_BONE; }
};

// top0
// group1
//   a2
//   inner3
//     b4
//   c5
// fake6
// d7
class KavoDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRecordedScriptErrors();
        top = new MeshLayer;
        group = new GroupLayer;
        a = new MeshLayer;
        inner = new GroupLayer;
        b = new KavoLayer;
        c = new MeshLayer;
        fake = new FakeBoneLayer;
        d = new MeshLayer;
        document.AddLayer(top);
        document.AddLayer(group);
        group->AddLayer(a);
        group->AddLayer(inner);
        inner->AddLayer(b);
        group->AddLayer(c);
        document.AddLayer(fake);
        document.AddLayer(d);
    }
    void TearDown() override { ClearRecordedScriptErrors(); }

    KavoDoc document;
    KavoLayer* top;
    GroupLayer* group;
    KavoLayer* a;
    GroupLayer* inner;
    KavoLayer* b;
    KavoLayer* c;
    KavoLayer* fake;
    KavoLayer* d;
};

} // namespace

TEST_F(KavoDocTest, LayersAreNumberedDepthFirstEachBeforeItsChildren)
{
    KavoLayer* order[] = {top, group, a, inner, b, c, fake, d};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(document.LayerAbsoluteID(order[i]), i);
        EXPECT_EQ(document.LayerByAbsoluteID(i), order[i]);
    }
    MeshLayer outside;
    EXPECT_EQ(document.LayerAbsoluteID(&outside), -1);
    EXPECT_EQ(document.LayerAbsoluteID(nullptr), -1);
    EXPECT_EQ(document.LayerByAbsoluteID(8), nullptr);
    EXPECT_EQ(document.LayerByAbsoluteID(-1), nullptr);

    // A group numbers its subtree from the counter it is given.
    int32_t counter = 10;
    EXPECT_EQ(group->LayerAbsoluteID(b, counter), 13);
    counter = 10;
    EXPECT_EQ(group->LayerByAbsoluteID(14, counter), c);
}

TEST_F(KavoDocTest, EveryLayerOfTheTreeIsValidAndNoOtherIs)
{
    for (KavoLayer* layer : {top, static_cast<KavoLayer*>(group), a, static_cast<KavoLayer*>(inner), b, c, fake, d})
        EXPECT_TRUE(document.IsLayerValid(layer));
    MeshLayer outside;
    EXPECT_FALSE(document.IsLayerValid(&outside));
    EXPECT_TRUE(group->IsLayerValid(b));
    EXPECT_FALSE(group->IsLayerValid(group));
    EXPECT_FALSE(inner->IsLayerValid(a));
}

TEST_F(KavoDocTest, GroupChildrenAreReachedByIndex)
{
    EXPECT_EQ(document.CountLayers(), 4);
    EXPECT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(2), c);
    EXPECT_EQ(group->Layer(3), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_EQ(group->LayerType(), LT_GROUP);
    EXPECT_EQ(top->LayerType(), LT_VECTOR);
    EXPECT_EQ(b->LayerType(), LT_UNKNOWN);

    // A missing layer is refused, so that the walks never meet one.
    EXPECT_FALSE(group->AddLayer(nullptr));
    EXPECT_FALSE(document.AddLayer(nullptr));
    EXPECT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(document.LayerAbsoluteID(d), 7);
}
