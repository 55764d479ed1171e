// RenderWnd and RenderLayer: the window's size and content, the end of the render, saving and
// copying the picture, keys and closing.
#include "app/exportwindows/renderwnd.h"

#include <algorithm>

#include "app/exportwindows/renderview.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/screenquery.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/media/platform_beep.h"

namespace {

// Shows one rendered frame in a window sized to its document and lets the user save or copy it.
// Startup starts the view's render thread; the record that thread posts at the end leads to
// RenderDone, which lets go of the document, ends the modal loop and enables the popup menu. Save
// and CopyToClipboard do nothing before that. Closing or destroying the window earlier first stops
// the thread, which still uses the window and the document.
constexpr int32_t kMaxSaveFormats = RenderWnd::kLastSaveCommand - RenderWnd::kSaveCommand + 1;

// One side of the client area: the document's side and the margin, at most the screen's side
// less its margin; a small document gets the smallest window.
int32_t ClientSide(int32_t side, int32_t smallBelow, int32_t smallest, int32_t margin, int32_t screen,
                   int32_t screenMargin)
{
    if (side < smallBelow)
        return smallest;
    const int32_t limit = screen - screenMargin;
    // When the screen is no larger than its margin there is no usable limit, and the document's
    // side with its margin is taken as it is.
    return limit > 0 ? std::min(side + margin, limit) : side + margin;
}

// The view's extent along one side of the image area: the document's side centred when it is
// smaller, else the whole area.
void PlaceSide(int32_t areaStart, int32_t areaEnd, int32_t side, int32_t& start, int32_t& end)
{
    const int32_t area = areaEnd - areaStart + 1;
    if (side > 0 && side < area) {
        // Both ends are inclusive: in an area from 8 to 207 (200 pixels) a side of 100 starts at
        // 58 and ends at 157.
        start = areaStart + (area - side) / 2;
        end = start + side - 1;
    } else {
        start = areaStart;
        end = areaEnd;
    }
}

// The picture over the background colour, for the formats and programs that keep no
// transparency.
bool Flatten(const QV_BaseImage& picture, const rgb_color& background, QV_BaseImage& flat)
{
    QV_PixelBuffer source;
    QV_PixelBuffer target;
    if (flat.Allocate(picture.Width(), picture.Height(), 32) != 0 || picture.GetPixelBuffer(source) != 0 ||
        flat.GetPixelBuffer(target) != 0)
        return false;
    // The background has to be there first, because the picture is then blended over it and its
    // transparent parts show this colour.
    FillImage(target, background);
    CompositeImage(source, target, 0, 0, false);
    return true;
}

} // namespace

RenderLayer::RenderLayer(KavoDoc* document, bool fullRender, int32_t width, int32_t height)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
{
    Resize(height, width);
    QV_Rect area(kInset, kInset, width - 1 - kInset, height - 1 - kBottomInset);
    QV_Rect frame;
    // Without a document the side is 0, which makes the view fill the whole area.
    PlaceSide(area.left, area.right, document ? document->Width() : 0, frame.left, frame.right);
    PlaceSide(area.top, area.bottom, document ? document->Height() : 0, frame.top, frame.bottom);
    fView = new RenderView(document, fullRender, frame);
    AddView(fView);

    fPopup = new QV_PopupMenu(kMenuWidth, false, FOLLOW_LEFT | FOLLOW_BOTTOM);
    auto* menu = new QV_Menu(Localize("/Windows/Render/SaveAs...=Save As..."));
    // The number of items is capped so that each save command stays within kSaveCommand to
    // kLastSaveCommand, the range HandleMessage recognises. The format's index is the command less
    // kSaveCommand.
    const int32_t formats = std::min(CountImageWriteFormats(), kMaxSaveFormats);
    for (int32_t index = 0; index < formats; ++index)
        menu->AddItem(ImageWriteFormatName(index), 0, RenderWnd::kSaveCommand + index, 0);
    menu->AddItem("", 0, 0, 0);
    menu->AddItem(Localize("/Windows/Render/CopyToClipboard=Copy To Clipboard"), 0, RenderWnd::kCopyToClipboard, 0);
    fPopup->SetMenu(menu);
    fPopup->MoveTo(kMenuLeft, height - kMenuAboveBottom);
    AddView(fPopup);
    // There is no complete picture to save or copy yet; RenderDone enables the menu.
    fPopup->Enable(false);
}

void RenderLayer::KeyDown(int32_t key, int32_t modifiers)
{
    if (key == KEY_ESCAPE) {
        if (QV_Wnd* window = Window())
            window->DestroyWindow();
        return;
    }
    QV_Layer::KeyDown(key, modifiers);
}

void RenderLayer::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing()) {
        graphics->Clear(InterfaceColor(IC_WINDOW_BACKGROUND));
        const QV_Rect frame = fView->Frame();
        graphics->SetColor(InterfaceColor(IC_TEXT));
        // The outline lies one pixel outside the view's frame, so the view does not paint over it.
        graphics->FrameRect(frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1);
    }
    QV_Layer::RenderViews();
}

int32_t RenderWnd::ClientWidth(int32_t documentWidth)
{
    const QV_Rect usable = GetScreenRect();
    // A document 640 wide on a usable screen of 1280 gets 656, one 2000 wide is held to 1248, and
    // one under 184 gets 200. The smallest window meets the normal rule without a jump, as 184 +
    // 16 is 200.
    return ClientSide(documentWidth, 184, 200, 16, usable.right - usable.left + 1, 32);
}

int32_t RenderWnd::ClientHeight(int32_t documentHeight)
{
    const QV_Rect usable = GetScreenRect();
    // Here too the two rules meet: 80 + 48 is 128, the smallest height.
    return ClientSide(documentHeight, 80, 128, 48, usable.bottom - usable.top + 1, 64);
}

RenderWnd::RenderWnd(KavoDoc* document, bool fullRender, KavoWnd* owner)
    : OwnedWnd(5, owner,
               fullRender ? Localize("/Windows/Render/Render=Render...") : Localize("/Windows/Render/Preview=Preview..."),
               QV_Rect(0, 0, ClientWidth(document ? document->Width() : 0) - 1,
                       ClientHeight(document ? document->Height() : 0) - 1),
               false)
    , fFullRender(fullRender)
{
    fDocument = document;
    if (document)
        fDocumentFolder = document->Path().Folder();
    const QV_Rect client = ClientRect();
    fLayer = new RenderLayer(document, fullRender, client.right - client.left + 1, client.bottom - client.top + 1);
    AddLayer(fLayer);
    Center();
    Show();
}

void RenderWnd::Startup()
{
    OwnedWnd::Startup();
    // The render starts here and not in the constructor, after the base class has done its own
    // startup.
    View()->StartRender();
}

RenderView* RenderWnd::View() const
{
    return fLayer ? fLayer->View() : nullptr;
}

const QV_BaseImage& RenderWnd::Image() const
{
    return View()->Image();
}

void RenderWnd::RenderDone()
{
    // A second done record must not end the modal loop or start the timer again.
    if (fDone)
        return;
    fDone = true;
    // The document may close from now on: the window keeps only its picture.
    fDocument = nullptr;
    // This waits for the thread, so once it returns nothing here still reads the document.
    View()->FinishRender();
    fLayer->RenderViews();
    fLayer->InvalidateAll();
    Platform::MessageBeep();
    EndModal(false, MSG_OK);
    fLayer->Popup()->Enable(true);
    // The timer makes a second attempt a tenth of a second later, for a modal loop that is still
    // running then.
    fTimer = StartTimer(0.1f, this, kModalEndTimer);
    SetTitle(fFullRender ? Localize("/Windows/Render/RenderDone=Render...done!")
                         : Localize("/Windows/Render/PreviewDone=Preview...done!"));
}

void RenderWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    if (what == RenderView::kRenderDoneMessage) {
        RenderDone();
        return;
    }
    if (what == kModalEndTimer) {
        // The timer serves once. Clearing fTimer keeps OnDestroy from stopping it a second time.
        StopTimer(fTimer);
        fTimer = 0;
        if (IsModalRunning())
            EndModal(false, MSG_OK);
        return;
    }
    if (what >= kSaveCommand && what <= kLastSaveCommand) {
        // A save command that carries a path saves there straight away. One without a path opens
        // the file dialog, which is given the same command number, so the chosen format is kept.
        QV_String path;
        if (message->GetStringCopy("path", path) && !path.IsEmpty())
            Save(what - kSaveCommand, path.Buffer());
        else
            AskWhereToSave(what);
        return;
    }
    if (what == kCopyToClipboard) {
        CopyToClipboard();
        return;
    }
    OwnedWnd::HandleMessage(message);
}

void RenderWnd::AskWhereToSave(int32_t what)
{
    QV_String name(Localize("/Windows/Render/Untitled=Untitled"));
    const char* extension = ImageWriteFormatExtension(what - kSaveCommand);
    // A format without an extension leaves the suggested name bare.
    if (extension && *extension) {
        name.Append(".");
        name.Append(extension);
    }
    ShowSaveFileDialog(Localize("/Windows/Render/SaveAs=Save As"), this, this, what, name.Buffer(),
                       fDocumentFolder.IsEmpty() ? nullptr : fDocumentFolder.Buffer());
}

void RenderWnd::Save(int32_t format, const char* path)
{
    // This value stays when the save is refused before it is tried, and no alert is shown then.
    // Otherwise the result is -1 when flattening failed, or what SaveImageFile returned; a
    // negative one brings up the alert.
    fSaveResult = -8;
    const QV_BaseImage& picture = Image();
    if (!fDone || picture.Width() <= 0 || format < 0 || format >= CountImageWriteFormats())
        return;
    // PNG keeps the picture's transparency; the other formats get it flattened over the document's
    // background colour.
    if (format == PngFormatIndex) {
        fSaveResult = SaveImageFile(picture, path, format, kSaveQuality);
    } else {
        QV_BaseImage flat;
        fSaveResult = Flatten(picture, View()->BackColor(), flat) ? SaveImageFile(flat, path, format, kSaveQuality) : -1;
    }
    if (fSaveResult >= 0)
        return;
    const QV_String name = QV_Path(path).FileName();
    Alert(this, ALERT_EXCLAMATION, Localize("/Windows/Render/SaveFailed=The image could not be saved."), name.Buffer(),
          nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void RenderWnd::CopyToClipboard()
{
    if (!fDone)
        return;
    QV_PlatformImage flat;
    if (Flatten(Image(), View()->BackColor(), flat))
        CopyImageToClipboard(flat);
}

bool RenderWnd::CanClose()
{
    // The base class decides only when the render is over and no modal loop runs. If the loop
    // still runs after the render, StopRender below returns at once because the thread is already
    // gone.
    if (fDone && !IsModalRunning())
        return OwnedWnd::CanClose();
    // Closing during the render ends it; the ending modal loop destroys the window.
    View()->StopRender();
    if (IsModalRunning())
        EndModal(true, MSG_OK);
    else
        DestroyWindow();
    // The window's end is already under way through one of the two calls above, so the caller must
    // not close it as well.
    return false;
}

void RenderWnd::KeyDown(int32_t key, int32_t modifiers)
{
    if (IsModalRunning())
        return;
    OwnedWnd::KeyDown(key, modifiers);
}

void RenderWnd::StopRender()
{
    View()->StopRender();
}

void RenderWnd::OnDestroy()
{
    // The thread locks this window and posts to it, so it has to end before the base class takes
    // the window down.
    StopRender();
    if (fTimer) {
        StopTimer(fTimer);
        fTimer = 0;
    }
    OwnedWnd::OnDestroy();
}
