// The hooks the application installs into the document model.
#include "app/kavo.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/core/application/alert.h"
#include "framework/gui/resourceimages.h"
#include "lib_kavo/layers/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/meshlayer.h"

// Export workers walk channel tables (durations) while the interface thread lists them.
TEST(KavoModelHooksTest, ChannelIconsAreInterfacePicturesOnAnyThread)
{
    ReleaseResourceImages();
    InstallModelHooks();
    auto walk = [] {
        GroupLayer group;
        group.AddLayer(new MeshLayer);
        for (int round = 0; round < 20; ++round)
            group.AnimDuration();
    };
    std::thread worker(walk);
    walk();
    worker.join();

    MeshLayer layer;
    KavoLayerChannel info;
    // The vector layer's own 18 entries come before the base's.
    layer.GetChannelInfo(18, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_layer_t"));
    layer.GetChannelInfo(27, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics"));
    layer.GetChannelInfo(28, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics")) << "entries share their picture";

    KavoLayerChannel::LookupIcon = nullptr;
    ReleaseResourceImages();
    ClearRecordedAlerts();
}
