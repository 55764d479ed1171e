// Whole frames of a document at 1920 x 1080 through the render manager, one per benchmark step,
// with an antialiased auxiliary context as the editor's render window gives.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/render/rendermanager.h"

namespace bench {

constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080;

// With spare, pictures are supersampled there as the render job's spare image lets them.
inline void RenderFramesWhileRunning(benchmark::State& state, KavoDoc& doc, QV_BaseImage* spare = nullptr)
{
    QV_BaseImage target;
    target.Allocate(kFrameWidth, kFrameHeight, 32);
    QV_PixelBuffer frame;
    target.GetPixelBuffer(frame);
    RenderSettings settings;
    KavoRenderMgr manager;
    for (auto _ : state) {
        settings.Reset();
        settings.fDocument = &doc;
        settings.fTarget = &target;
        settings.fAntialias = true;
        settings.fSpareImage = spare;
        // The manager drops the auxiliary context once the frame is done.
        settings.fAuxGraphics = std::make_unique<XGraphics>();
        settings.fAuxGraphics->SetTarget(&frame);
        settings.fAuxGraphics->SetAntialiasedShapes(true);
        manager.SetSettings(&settings);
        while (manager.RenderFrame()) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace bench
