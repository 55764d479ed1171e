// RenderView: the render window's picture and the thread that renders the open document's
// current frame into it, layer by layer.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/exportwindows/dragimageview.h"
#include "framework/core/application/qv_locker.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/render/rendermanager.h"

struct ThreadHandle;

// The thread renders into an image of its own and hands each step's picture to the shown
// image only while it holds the window's mutex, which it waits for at most 50 ms; it posts to
// the window and never sends, so the interface thread does everything the end of the render
// asks for. The stop mutex is its stop signal.
class RenderView : public DragImageView {
public:
    // The view's own record the thread posts after a step it handed over: repaint.
    static constexpr int32_t kRepaintMessage = 4803;
    // The record the thread posts to the window when the frame is complete.
    static constexpr int32_t kRenderDoneMessage = 4801;

    // The document is not owned and is used only until the render ends. The full render keeps
    // shape effects, layer effects and extra-smooth images.
    RenderView(KavoDoc* document, bool fullRender, const QV_Rect& frame);
    ~RenderView() override;

    // The refresh slot: redraws and starts the render once.
    void Refresh() override;
    void StartRender();
    // Stops a running thread after its current step and waits until it has ended.
    void StopRender();
    // The interface thread's end of a complete render: the thread is waited for, the document
    // let go and the final picture shown.
    void FinishRender();
    void Detached() override;
    void Render() override;
    void HandleMessage(QV_Message* message) override;

    bool IsRendering() const { return fThread != nullptr; }
    // Set by the thread when it has rendered the frame or was stopped.
    bool IsDone() const { return fDone; }
    // The picture shown; the thread writes it only under the window's mutex.
    const QV_BaseImage& Image() const { return fImage; }
    const rgb_color& BackColor() const { return fBackColor; }
    const RenderSettings& Settings() const { return fSettings; }
    int32_t StepsRendered() const { return fSteps; }
    int32_t Repaints() const { return fRepaints; }

protected:
    // An image larger than the view moves between (view - image) and 0; one that fits does not.
    void ClampOffsets() override;

private:
    static void RenderThread(void* view);
    void RunRender();
    // The shown image takes the rendered one.
    void HandOver();
    // The window is told the render is done, from whichever thread.
    void PostDone();

    KavoDoc* fDocument;
    bool fFullRender;
    // Light grey until the document's is known.
    rgb_color fBackColor { 192, 192, 192, 255 };
    QV_BaseImage fImage;
    // The thread's: its render target and the empty scratch image it lends the render job.
    QV_BaseImage fRenderImage;
    QV_BaseImage fScratchImage;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
    QV_Locker fStopMutex;
    ThreadHandle* fThread = nullptr;
    // The window the thread locks and posts to; it outlives the thread (the view is detached,
    // which stops it, before the window goes).
    QV_Wnd* fWindow = nullptr;
    uint32_t fWindowId = 0;
    std::atomic<bool> fStopRequested { false };
    std::atomic<bool> fDone { false };
    // Set by the thread while a repaint record waits, so that steps do not flood the queue.
    std::atomic<bool> fRepaintPending { false };
    std::atomic<int32_t> fSteps { 0 };
    int32_t fRepaints = 0;
};
