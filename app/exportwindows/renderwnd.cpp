// RenderWnd: the render manager's steps run on a timer of the window while the modal loop runs,
// so the loop stays responsive between layers and the frame is done when the loop ends.
#include "app/exportwindows/renderwnd.h"

#include <algorithm>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/screenquery.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// The code of the timer that drives the render steps.
constexpr int32_t kRenderStep = 4800;
constexpr int32_t kSaveQuality = 95;

// One side of the client area: the document's side and the margin, at most the screen's side
// less its margin; a small document gets the smallest window.
int32_t ClientSide(int32_t side, int32_t smallBelow, int32_t smallest, int32_t margin, int32_t screen,
                   int32_t screenMargin)
{
    if (side < smallBelow)
        return smallest;
    const int32_t limit = screen - screenMargin;
    return limit > 0 ? std::min(side + margin, limit) : side + margin;
}

int32_t ClientWidth(const KavoDoc* document)
{
    const QV_Rect usable = GetScreenRect();
    return ClientSide(document ? document->Width() : 0, 184, 200, 16, usable.right - usable.left + 1, 32);
}

int32_t ClientHeight(const KavoDoc* document)
{
    const QV_Rect usable = GetScreenRect();
    return ClientSide(document ? document->Height() : 0, 80, 128, 48, usable.bottom - usable.top + 1, 64);
}

} // namespace

RenderWnd::RenderWnd(KavoDoc* document, bool fullRender, KavoWnd* owner)
    : OwnedWnd(owner,
               fullRender ? Localize("/Windows/Render/Render=Render...") : Localize("/Windows/Render/Preview=Preview..."),
               ClientWidth(document), ClientHeight(document))
    , fDocument(document)
    , fFullRender(fullRender)
{
    fSettings.Reset();
    if (!fDocument || fImage.Allocate(fDocument->Width(), fDocument->Height(), 32) != 0) {
        fDone = true;
        return;
    }
    QV_PixelBuffer pixels;
    fImage.GetPixelBuffer(pixels);
    fBackColor = fDocument->BackCol();
    FillImage(pixels, fBackColor);
    fSettings.fNonPremultiplied = true;
    fSettings.fDocument = fDocument;
    fSettings.fRenderStyle = &fDocument->GlobalRenderStyle();
    fSettings.fTarget = &fImage;
    fSettings.fStartFrame = fSettings.fEndFrame = fDocument->CurFrame();
    fSettings.fFirstFrame = fDocument->CurFrame();
    if (!fFullRender) {
        fSettings.fAntialias = true;
        fSettings.fShapeEffects = false;
        fSettings.fLayerEffects = false;
        fSettings.fExtraSmoothImages = false;
    }
    fManager.SetSettings(&fSettings);
    fTimer = StartTimer(0.0f, this, kRenderStep);
    if (!fTimer)
        fDone = true;
}

void RenderWnd::RenderStep()
{
    if (fDone)
        return;
    if (fManager.RenderFrame())
        return;
    fDone = true;
    // Only the picture is kept: the document may close while the window stays open.
    fDocument = nullptr;
    StopTimer(fTimer);
    fTimer = 0;
    SetTitle(fFullRender ? Localize("/Windows/Render/RenderDone=Render...done!")
                         : Localize("/Windows/Render/PreviewDone=Preview...done!"));
    if (IsModalRunning())
        EndModal(false, MSG_OK);
}

void RenderWnd::Save(int32_t format, const char* path)
{
    fSaveResult = -8;
    if (!fDone || fImage.Width() <= 0 || format < 0 || format >= CountImageWriteFormats())
        return;
    if (format == PngFormatIndex) {
        fSaveResult = SaveImageFile(fImage, path, format, kSaveQuality);
        return;
    }
    // The other formats keep no transparency: the frame goes over the background colour.
    QV_BaseImage flat;
    QV_PixelBuffer source;
    QV_PixelBuffer target;
    if (flat.Allocate(fImage.Width(), fImage.Height(), 32) != 0 || fImage.GetPixelBuffer(source) != 0 ||
        flat.GetPixelBuffer(target) != 0) {
        fSaveResult = -1;
        return;
    }
    FillImage(target, fBackColor);
    CompositeImage(source, target, 0, 0, false);
    fSaveResult = SaveImageFile(flat, path, format, kSaveQuality);
}

void RenderWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    if (what == kRenderStep) {
        RenderStep();
        return;
    }
    if (what >= kSaveCommand && what <= kLastSaveCommand) {
        QV_String path;
        if (message->GetStringCopy("path", path) && !path.IsEmpty())
            Save(what - kSaveCommand, path.Buffer());
        return;
    }
    OwnedWnd::HandleMessage(message);
}

void RenderWnd::OnDestroy()
{
    if (fTimer) {
        StopTimer(fTimer);
        fTimer = 0;
    }
    // The document may go once the window has: the manager lets go of it.
    fDocument = nullptr;
    OwnedWnd::OnDestroy();
}
