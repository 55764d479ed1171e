// Timeline repaints at 1920 x 600: the Channels view of a layer of 150 rows keyed every fifth
// frame at 8 pixels a frame, the Sequencer view of 200 layers (visibility keys every 10 frames,
// 4 of them sounds with waveforms), and one playback step, which redraws only the ruler band.
// Key editing on 150 rows keyed every tenth frame over a cache of 5000 frames, every key
// selected: one step of a key drag, one stretch preview and one applied stretch.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/palettes/timelinewnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 600;
constexpr int32_t kRows = 150;
constexpr int32_t kFrames = 2400;

// A vector layer of 150 plain rows of one channel each, keyed every step frames.
class ManyRowsLayer : public MeshLayer {
public:
    explicit ManyRowsLayer(int32_t frames = kFrames, int32_t step = 5)
    {
        for (int32_t row = 0; row < kRows; ++row) {
            fChannels.push_back(std::make_unique<AnimVal>());
            for (int32_t frame = 0; frame < frames; frame += step)
                fChannels.back()->SetValue(frame, static_cast<double>(frame % 7));
        }
    }
    int32_t NumChannels() override { return kRows; }
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override
    {
        info.Reset();
        info.channelID = 10000 + id % 20;
        info.separatorAfter = id % 10 == 9;
    }
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc*) override
    {
        return sub == 0 && id >= 0 && id < kRows ? fChannels[id].get() : nullptr;
    }
    std::vector<std::unique_ptr<AnimVal>> fChannels;
};

// Ten seconds of a sine at 8000 Hz.
void FillSound(QV_SoundFile& sound)
{
    sound.Clear();
    sound.fSampleRate = 8000;
    sound.fChannels = 1;
    sound.fTotalSamples = 80000;
    sound.fFrames = sound.fTotalSamples;
    sound.fFramesRead = sound.fFrames;
    sound.fSamples = new float[sound.fTotalSamples];
    for (int32_t i = 0; i < sound.fTotalSamples; ++i)
        sound.fSamples[i] = static_cast<float>(0.8 * std::sin(2.0 * M_PI * 220.0 * i / 8000.0) * (1 + i % 4000) / 4000.0);
}

// The application, fonts and alpha tables, and a timeline alone on a layer of its own.
struct Stage {
    explicit Stage(KavoDoc* document)
    {
        BuildAlphaTables();
        CreateBuiltinFonts();
        layer.Resize(kHeight, kWidth);
        timeline = new TimelineWnd(nullptr, document);
        layer.AddView(timeline);
        timeline->MoveTo(0, 0);
        timeline->SetSize(kWidth, kHeight);
    }
    ~Stage() { DeleteFonts(); }
    void ShowSequencer()
    {
        timeline->TabBar()->SelectTab(1);
        QV_Message change(7001);
        timeline->HandleMessage(&change);
    }
    QV_App app;
    QV_Layer layer;
    TimelineWnd* timeline;
};

void BM_ChannelsRepaint(benchmark::State& state)
{
    KavoDoc doc;
    auto* layer = new ManyRowsLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    Stage stage(&doc);
    stage.timeline->Render();
    for (auto _ : state)
        stage.timeline->Repaint(false);
}
BENCHMARK(BM_ChannelsRepaint)->Unit(benchmark::kMillisecond);

void BuildLanes(KavoDoc& doc, bool sounds = true)
{
    doc.SetFps(24.0f);
    for (int32_t i = 0; i < 200; ++i) {
        KavoLayer* layer = nullptr;
        if (sounds && i % 50 == 0) {
            auto* sound = new AudioLayer;
            FillSound(*(sound->fSound = new QV_SoundFile));
            layer = sound;
        } else {
            layer = new MeshLayer;
        }
        for (int32_t frame = 0; frame < kFrames; frame += 10)
            layer->fVisibility.SetValue(frame, (frame / 10 + i) % 3 != 0);
        doc.AddLayer(layer);
    }
    doc.SetSelLayer(doc.Layer(100));
}

// range(0): 1 with the four sounds, 0 with plain layers in their places.
void BM_SequencerRepaint(benchmark::State& state)
{
    KavoDoc doc;
    BuildLanes(doc, state.range(0) == 1);
    Stage stage(&doc);
    stage.ShowSequencer();
    stage.timeline->Render();
    for (auto _ : state)
        stage.timeline->Repaint(false);
}
BENCHMARK(BM_SequencerRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// range(0): 0 the Channels view, 1 the Sequencer view.
void BM_PlaybackStep(benchmark::State& state)
{
    KavoDoc doc;
    BuildLanes(doc);
    auto* rows = new ManyRowsLayer;
    doc.AddLayer(rows);
    doc.SetSelLayer(rows);
    Stage stage(&doc);
    if (state.range(0) == 1)
        stage.ShowSequencer();
    stage.timeline->Render();
    // Steps through the frames the view shows without scrolling, then starts again.
    int32_t frame = 1;
    stage.timeline->SetCurrentFrame(false, frame);
    for (auto _ : state) {
        if (++frame > 200) {
            state.PauseTiming();
            frame = 1;
            stage.timeline->SetCurrentFrame(false, frame);
            state.ResumeTiming();
        }
        stage.timeline->SetCurrentFrame(true, frame);
    }
}
BENCHMARK(BM_PlaybackStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What a playback step costs outside the timeline: the document moving its layers to the frame.
void BM_DocumentFrameStep(benchmark::State& state)
{
    KavoDoc doc;
    BuildLanes(doc);
    auto* rows = new ManyRowsLayer;
    doc.AddLayer(rows);
    int32_t frame = 1;
    for (auto _ : state) {
        if (++frame > 200)
            frame = 1;
        doc.SetCurFrame(frame);
    }
}
BENCHMARK(BM_DocumentFrameStep)->Unit(benchmark::kMicrosecond);

// 150 rows keyed every tenth frame up to 4980, a cache of 5000 frames or more, every cell
// selected.
struct EditStage {
    EditStage()
        : layer(new ManyRowsLayer(4990, 10))
    {
        KavoGlobals::UseMasterAnimChannel = false;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        stage = std::make_unique<Stage>(&doc);
        stage->timeline->ResizeKeyCache(5000);
        Send(3206);
    }
    void Send(int32_t what)
    {
        QV_Message message(what);
        stage->timeline->HandleMessage(&message);
    }
    KavoDoc doc;
    ManyRowsLayer* layer;
    std::unique_ptr<Stage> stage;
};

// One drag step, one frame right then back, as a drag asks at every pointer move.
void BM_MoveSelectedKeysStep(benchmark::State& state)
{
    EditStage edit;
    int32_t from = 100;
    int32_t to = 101;
    edit.stage->timeline->MoveSelectedKeys(from, to);
    std::swap(from, to);
    if (edit.layer->fChannels[kRows - 1]->GetKeyWhen(1) != 11)
        state.SkipWithError("the keys did not move");
    for (auto _ : state) {
        edit.stage->timeline->MoveSelectedKeys(from, to);
        std::swap(from, to);
    }
}
BENCHMARK(BM_MoveSelectedKeysStep)->Unit(benchmark::kMillisecond);

// Alt-pressed on the last key (4980) with frame 0 the anchor; range(0): 0 the preview a drag
// draws at every move, 1 the stretch applied at the release (to half and back to double, so
// every applied stretch moves every key).
void BM_StretchSelectedKeys(benchmark::State& state)
{
    EditStage edit;
    TimelineWnd& timeline = *edit.stage->timeline;
    const bool apply = state.range(0) == 1;
    int32_t end = 4980;
    auto press = [&]() {
        timeline.HorizontalBar()->SetValue(end - 20);
        const int32_t x = timeline.FrameX(end, timeline.HorizontalBar()->fValue);
        const int32_t y = timeline.FirstRowTop() + 8;
        QV_Message event(0);
        timeline.MouseDown(x, y, 1, 4, &event);
        // The first change takes the undo level; it is not what is measured.
        timeline.StretchSelectedKeys(end, end, 0, false);
        return x;
    };
    int32_t x = press();
    {
        EditStage check;
        TimelineWnd& checked = *check.stage->timeline;
        checked.HorizontalBar()->SetValue(end - 20);
        QV_Message event(0);
        checked.MouseDown(checked.FrameX(end, checked.HorizontalBar()->fValue), checked.FirstRowTop() + 8, 1, 4, &event);
        checked.StretchSelectedKeys(end, 2490, 0, true);
        if (check.layer->fChannels[kRows - 1]->GetKeyWhen(2) != 10)
            state.SkipWithError("the keys did not stretch");
    }
    for (auto _ : state) {
        const int32_t target = end == 4980 ? 2490 : 4980;
        timeline.StretchSelectedKeys(end, target, 0, apply);
        if (!apply)
            continue;
        state.PauseTiming();
        end = target;
        QV_Message event(0);
        timeline.MouseUp(x, timeline.FirstRowTop() + 8, 1, 4, &event);
        edit.Send(3206);
        x = press();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StretchSelectedKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
