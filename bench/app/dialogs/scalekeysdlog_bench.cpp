// A whole-document rescale of the Rescale Keyframes dialog: every layer's channels and the camera
// moved on the interface thread in one go, so it must stay a short pause for large documents.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/dialogs/scalekeysdlog.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// A layer that lists `groups` number channels of its own and nothing else.
class ChannelLayer : public MeshLayer {
public:
    ChannelLayer(int32_t groups, int32_t keys, int32_t lastFrame)
    {
        for (int32_t g = 0; g < groups; ++g) {
            auto channel = std::make_unique<AnimVal>();
            for (int32_t k = 1; k <= keys; ++k)
                channel->SetValue(k * lastFrame / keys, static_cast<float>(k + g));
            fChannels.push_back(std::move(channel));
        }
    }
    int32_t NumChannels() override { return static_cast<int32_t>(fChannels.size()); }
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override
    {
        info.Reset();
        info.channelID = 20000 + id;
    }
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc*) override
    {
        if (id < 0 || id >= NumChannels() || sub != 0)
            return nullptr;
        return fChannels[static_cast<size_t>(id)].get();
    }

private:
    std::vector<std::unique_ptr<AnimVal>> fChannels;
};

std::unique_ptr<KavoDoc> NewDocument(int32_t layers, int32_t groups, int32_t keys, int32_t lastFrame)
{
    auto document = std::make_unique<KavoDoc>();
    for (int32_t l = 0; l < layers; ++l)
        document->AddLayer(new ChannelLayer(groups, keys, lastFrame));
    return document;
}

// 100 layers x 40 channels x 200 keys spread over 1 .. 3000, doubled to 1 .. 6000 (or halved
// to 1 .. 1500, where neighbouring keys merge).
void BM_RescaleWholeDocument(benchmark::State& state)
{
    const int32_t newEnd = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<KavoDoc> document = NewDocument(100, 40, 200, 3000);
        state.ResumeTiming();
        ScaleKeysDlog::RescaleDocument(document.get(), 1, 1, 3000, newEnd);
        benchmark::DoNotOptimize(document.get());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100 * 40 * 200);
}
BENCHMARK(BM_RescaleWholeDocument)->Arg(6000)->Arg(1500)->Unit(benchmark::kMillisecond);

} // namespace
