// RenderView: the render thread, the hand-over of each step's picture and the drawing.
#include "app/exportwindows/renderview.h"

#include "framework/core/application/threadtrampoline.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"

namespace {

// Renders a document's current frame step by step on a separate thread and shows the picture as it
// grows. The thread draws into fRenderImage and copies it to fImage under the window's lock,
// posting a repaint record for the interface thread. At the end it posts a done record, and
// FinishRender then joins the thread and takes the last picture. StopRender may come at any point
// before that and returns only when the thread has ended.
constexpr int32_t kWindowMutexWaitMs = 50;

// Where an image side starts in a view side: 0 when it fits, else the offset kept within
// (view - image) .. 0.
int32_t Clamped(int32_t viewSide, int32_t imageSide, int32_t offset)
{
    if (imageSide <= viewSide)
        return 0;
    // With a view of 100 and an image of 300 the lowest offset is -200, so -250 becomes -200 and
    // 10 becomes 0.
    const int32_t lowest = viewSide - imageSide;
    return offset < lowest ? lowest : (offset > 0 ? 0 : offset);
}

} // namespace

RenderView::RenderView(KavoDoc* document, bool fullRender, const QV_Rect& frame)
    : DragImageView(frame)
    , fDocument(document)
    , fFullRender(fullRender)
{
    if (fDocument)
        fBackColor = fDocument->BackCol();
    if (!fDocument || fImage.Allocate(fDocument->Width(), fDocument->Height(), 32) != 0 ||
        fRenderImage.Allocate(fDocument->Width(), fDocument->Height(), 32) != 0) {
        // If either image cannot be allocated the view keeps no document, and StartRender then
        // reports the end at once without a thread.
        fImage.Free();
        fRenderImage.Free();
        fDocument = nullptr;
        return;
    }
    FillImage(BufferOf(fImage), fBackColor);
    // A larger image starts centred.
    fHorizontalOffset = Clamped(Width(), fImage.Width(), (Width() - fImage.Width()) / 2);
    fVerticalOffset = Clamped(Height(), fImage.Height(), (Height() - fImage.Height()) / 2);

    fSettings.Reset();
    fSettings.fNonPremultiplied = true;
    fSettings.fDocument = fDocument;
    fSettings.fRenderStyle = &fDocument->GlobalRenderStyle();
    fSettings.fTarget = &fRenderImage;
    fSettings.fStartFrame = fSettings.fEndFrame = fDocument->CurFrame();
    fSettings.fFirstFrame = fDocument->CurFrame();
    if (fFullRender) {
        fSettings.fSpareImage = &fScratchImage;
    } else {
        fSettings.fAntialias = true;
        fSettings.fShapeEffects = false;
        fSettings.fLayerEffects = false;
        fSettings.fExtraSmoothImages = false;
    }
}

RenderView::~RenderView()
{
    StopRender();
}

void RenderView::Refresh()
{
    StartRender();
}

void RenderView::StartRender()
{
    Invalidate();
    // Each refresh comes through here, so a running or finished render must not start again.
    if (fThread || fDone || !Window())
        return;
    fWindow = Window();
    fWindowId = fWindow->NativeId();
    if (fImage.Width() <= 0 || !fDocument) {
        // Nothing to render: the window still hears that the render is over.
        fDone = true;
        PostDone();
        return;
    }
    // The thread never reads the preference the interface writes.
    fManager.fViewQualityFlags = KavoGlobals::QualityFlags;
    fManager.SetSettings(&fSettings);
    fThread = StartThread(RenderThread, this, THREAD_PRIORITY_NORMAL);
    if (!fThread) {
        fDone = true;
        PostDone();
    }
}

void RenderView::StopRender()
{
    if (!fThread)
        return;
    // The flag is set before the mutex is taken, so a thread that fails its try-lock already sees
    // it and posts no done record.
    fStopRequested = true;
    fStopMutex.Lock();
    WaitForThread(fThread);
    fThread = nullptr;
    fStopMutex.Unlock();
}

void RenderView::FinishRender()
{
    if (fThread) {
        // The thread posted its end as its last act.
        WaitForThread(fThread);
        fThread = nullptr;
    }
    fDocument = nullptr;
    // The last step is never handed over, and earlier ones may have been skipped, so the finished
    // picture is copied here. Without any step the background fill stays.
    if (fImage.Width() > 0 && fRenderImage.Width() > 0 && fSteps > 0)
        CopyImageRect(BufferOf(fRenderImage), BufferOf(fImage), 0, 0);
    Invalidate();
}

void RenderView::Detached()
{
    StopRender();
    DragImageView::Detached();
}

void RenderView::RenderThread(void* view)
{
    static_cast<RenderView*>(view)->RunRender();
}

void RenderView::RunRender()
{
    while (fStopMutex.TryLockFor(0)) {
        fStopMutex.Unlock();
        if (fStopRequested)
            break;
        const bool more = fManager.RenderFrame();
        ++fSteps;
        if (!more)
            break;
        // The wait is bounded because the interface thread may hold this lock while it waits in
        // StopRender. On a timeout only this copy is skipped; the next one carries the whole
        // render image.
        if (!fWindow->TryLockFor(kWindowMutexWaitMs))
            continue;
        HandOver();
        fWindow->ReleaseLock();
    }
    fDone = true;
    if (!fStopRequested)
        PostDone();
}

void RenderView::HandOver()
{
    CopyImageRect(BufferOf(fRenderImage), BufferOf(fImage), 0, 0);
    // One waiting record is enough, since the repaint it causes draws whatever was copied last.
    if (fRepaintPending.exchange(true))
        return;
    auto* record = new QV_Message(kRepaintMessage);
    QV_Handler::AddressRecord(record, this);
    if (!QV_Wnd::PostRecord(fWindowId, record)) {
        delete record;
        // No record is on its way to clear the flag, and left set it would suppress later
        // repaints.
        fRepaintPending = false;
    }
}

void RenderView::PostDone()
{
    auto* record = new QV_Message(kRenderDoneMessage);
    if (!QV_Wnd::PostRecord(fWindowId, record))
        delete record;
}

void RenderView::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kRepaintMessage) {
        // Cleared before the redraw, so that a step copied from now on posts a record of its own.
        fRepaintPending = false;
        ++fRepaints;
        Invalidate();
        return;
    }
    DragImageView::HandleMessage(message);
}

void RenderView::ClampOffsets()
{
    fHorizontalOffset = Clamped(Width(), fImage.Width(), fHorizontalOffset);
    fVerticalOffset = Clamped(Height(), fImage.Height(), fVerticalOffset);
}

void RenderView::Render()
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    graphics->SetColor(fBackColor);
    graphics->FillRect(0, 0, Width() - 1, Height() - 1);
    QV_PixelBuffer pixels;
    if (fImage.GetPixelBuffer(pixels) != 0)
        return;
    // The view may have changed size since the offsets were set.
    ClampOffsets();
    graphics->DrawImageAlpha(pixels, static_cast<float>(fHorizontalOffset), static_cast<float>(fVerticalOffset), false);
}
