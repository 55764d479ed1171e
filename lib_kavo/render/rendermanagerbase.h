// KavoRenderMgrBase: what callers of a render manager drive, whatever renders the frames.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

// Callers fill a RenderSettings, hand it over with SetSettings, then call RenderFrame until it
// returns false, reading CurrentFrame and Progress between calls.
class KavoRenderMgrBase {
public:
    virtual ~KavoRenderMgrBase() = default;

    virtual void SetSettings(RenderSettings* settings) = 0;
    // One step of the job; false when there is nothing more to do.
    virtual bool RenderFrame() = 0;
    virtual int32_t CurrentFrame() = 0;
    // 1 for the software renderer, the only kind there is.
    virtual int32_t RendererKind() = 0;
    // The share of the job done before the current frame, 0 to below 1.
    virtual float Progress() = 0;
    // Hooks for a renderer that runs apart from its caller; the software renderer has nothing
    // to do in either.
    virtual void StopRendering() {}
    virtual void SetRenderPriority(int32_t) {}
    // A caller that stops calling RenderFrame for a while says so; the software renderer only
    // notes it.
    virtual void SetPaused(bool paused) { fPaused = paused; }
    bool IsPaused() const { return fPaused; }

private:
    bool fPaused = false;
};
