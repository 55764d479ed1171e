// FolderView: the listing with its pictures, the grid's drawing, presses and double clicks, and
// the sound preview.
#include "library/folderview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_soundfile.h"
#include "library/folderitem.h"
#include "library/libraryentry.h"
#include "library/libraryfolder.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"

namespace {

// Shows a library folder as a grid of pictures with labels, from which entries are opened and
// sounds previewed. SetFolder rebuilds the whole list: ListEntry filters each directory entry,
// LoadItemIcon picks its picture, FitIcon shrinks it, and Reflow then sets the columns and the
// view's height. Draw and IndexAt both rely on those cell measures and must agree on them. A press
// selects and may start a preview, which a window timer cleans up; the release of a double click
// opens the entry. Shown folders and files to open go out as messages carrying a path.
constexpr const char* kIconSizeKey = "LibraryIconSize";
constexpr const char* kFolderKey = "LibraryCurrentFolder";
constexpr const char* kDocumentType = "application/x-vnd.qv_kavodoc";
// The siblings a PNG picture can be the thumbnail of, tried in this order.
constexpr const char* kThumbnailOwners[] = { ".velm", ".kavo", ".mov", ".jpg" };
constexpr int32_t kLabelInset = 4;

QV_Font* ViewFont()
{
    return InterfaceFont(FONT_ROLE_PLAIN);
}

int32_t FontAscent()
{
    QV_Font* font = ViewFont();
    return font ? font->Ascent() : 0;
}

QV_String Lowered(const QV_String& text)
{
    QV_String lower = text;
    lower.ToLower();
    return lower;
}

// The entry's path without its extension, in its own folder.
QV_Path WithoutExtension(const QV_Path& path)
{
    return QV_Path::Joined(path.Folder().Buffer(), path.BaseName().Buffer());
}

bool IsDocumentOrMedia(const QV_Path& path)
{
    // The two document extensions are accepted by name in either letter case; everything else
    // depends on its MIME category.
    const QV_String extension = Lowered(path.Extension());
    if (extension == "velm" || extension == "kavo")
        return true;
    const QV_String category = path.MimeCategory();
    return category == "video" || category == "audio" || category == "image";
}

// A PNG picture beside a document, movie or JPEG picture of its name is that one's thumbnail.
bool IsThumbnailOfSibling(const QV_Path& path)
{
    if (!(path.GetMimeType() == "image/png"))
        return false;
    const QV_Path base = WithoutExtension(path);
    // For "sun.png" this tries "sun.velm", "sun.kavo", "sun.mov" and "sun.jpg"; one readable file
    // among them is enough to keep the PNG out of the listing.
    for (const char* extension : kThumbnailOwners) {
        QV_Path sibling = base;
        sibling.Append(extension);
        if (Platform::IsReadableRegularFile(sibling.Buffer()))
            return true;
    }
    return false;
}

} // namespace

FolderView::FolderView(QV_ScrollingView* parent, Host* host)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fScroller(parent)
    , fHost(host)
    , fFolderIcon(GetResourceImage("FolderIcon"))
    , fDocumentIcon(GetResourceImage("DocumentIcon"))
{
    int32_t size = kDefaultIconSize;
    if (gApp)
        gApp->fUserSettings.FindInt(kIconSizeKey, size);
    // Must come before SetFolder below, whose Reflow divides by the cell width set here.
    SetIconSize(size);
    if (gApp)
        fRootFolder = UserLibraryFolder(*gApp);
    // A stored folder counts only inside the library: the root itself, or below it after a
    // separator, links resolved (".../LibraryOld" is not inside ".../Library").
    QV_Path start = fRootFolder;
    QV_String stored;
    std::string resolvedRoot;
    if (gApp && gApp->fUserSettings.GetStringCopy(kFolderKey, stored) &&
        Platform::ResolvePath(fRootFolder.Buffer(), &resolvedRoot) == Platform::PATH_FOLDER &&
        ResolveInsideFolder(stored.Buffer(), resolvedRoot, nullptr) == Platform::PATH_FOLDER)
        start = stored;
    // SetFolder also writes the folder to the settings, so a stored folder that was rejected is
    // replaced there by the root.
    SetFolder(start);
}

FolderView::~FolderView()
{
    // The player is reset before the sound it was given is deleted, the same order as in
    // StartPreview and PreviewTick.
    if (fPreviewPlayer)
        fPreviewPlayer->Reset();
    DeleteSoundBuffer(fPreviewSound);
    fPreviewSound = nullptr;
    StopPreviewTimer();
}

void FolderView::SetIconSize(int32_t size)
{
    // Clamped before it is stored, so a value out of range in the settings is corrected on the
    // next construction.
    size = std::clamp(size, kSmallestIconSize, kLargestIconSize);
    if (gApp) {
        char text[32];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(size));
        gApp->fUserSettings.Set(kIconSizeKey, text);
    }
    fIconSize = size;
    fCellWidth = std::max(size + 8, kSmallestCellWidth);
    fCellHeight = FontAscent() + size + 8;
    // A provisional count that keeps divisions by fColumns valid until Reflow works out the real
    // one.
    fColumns = 1;
    // The pictures were fitted to the previous size, so the folder is listed and loaded again,
    // which also drops the selection.
    if (!fCurrentFolder.IsEmpty())
        SetFolder(fCurrentFolder);
}

void FolderView::ClearItems()
{
    fItems.clear();
}

void FolderView::SetFolder(const QV_Path& folder)
{
    fCurrentFolder = folder;
    if (gApp)
        gApp->fUserSettings.Set(kFolderKey, folder.Buffer());
    ClearItems();
    std::string resolvedRoot;
    // Resolved once for the whole listing; ListEntry judges each entry against it.
    Platform::ResolvePath(fRootFolder.Buffer(), &resolvedRoot);
    DirectoryIterator listing(folder.Buffer());
    while (const char* name = listing.Next())
        ListEntry(QV_Path::Joined(folder.Buffer(), name), resolvedRoot);
    // Folders and files are sorted together by lowercased name, byte by byte, so "item10" comes
    // before "item2". Names that differ only in case keep the order of the directory listing.
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
        return std::strcmp(Lowered(a->fPath.FileName()).Buffer(), Lowered(b->fPath.FileName()).Buffer()) < 0;
    });
    // The old index refers to the list just cleared. Resetting it also keeps the next press from
    // pairing with one made in the previous folder.
    fSelected = -1;
    Reflow();
    // Sent last, when the list, the selection and the view's size all describe the new folder.
    SendPath(MSG_FOLDER_SHOWN, fCurrentFolder);
}

void FolderView::ListEntry(const QV_Path& path, const std::string& resolvedRoot)
{
    // Judged by what the entry is: a folder may hold a dot ("Set.2") and a file may have none
    // ("README").
    auto item = std::make_unique<FolderItem>();
    item->fPath = path;
    switch (LibraryEntryKind(path, resolvedRoot)) {
    case Platform::PATH_FOLDER:
        if (path.FileName() == "textures")
            return;
        item->fFolder = true;
        break;
    case Platform::PATH_FILE:
        if (!IsDocumentOrMedia(path) || IsThumbnailOfSibling(path))
            return;
        break;
    default:
        return;
    }
    LoadItemIcon(*item);
    // fIcon may point at the item's own fOwnImage. Moving the unique_ptr, here or in the sort,
    // leaves the item at its address, so that pointer stays valid; items held by value would break
    // it.
    fItems.push_back(std::move(item));
}

void FolderView::LoadItemIcon(FolderItem& item)
{
    const QV_Path& path = item.fPath;
    const QV_String type = path.GetMimeType();
    const QV_String category = path.MimeCategory();
    // A thumbnail beside the entry wins over everything below: "walk.mov" is drawn with
    // "walk.png", and folders are looked up the same way. A PNG is excluded because it would find
    // itself.
    if (!(type == "image/png")) {
        QV_Path thumbnail = WithoutExtension(path);
        thumbnail.Append(".png");
        if (LoadImageFile(thumbnail.Buffer(), item.fOwnImage, 0, false) == 0)
            item.fIcon = &item.fOwnImage;
    }
    if (!item.fIcon) {
        // Remains the icon when no branch below supplies another, for instance when an image or
        // movie cannot be read.
        item.fIcon = GetResourceImage("missing_img");
        // Tested before the types, so a folder named "Set.mov" is not opened as a movie.
        if (item.fFolder) {
            item.fIcon = fFolderIcon;
        } else if (type == kDocumentType) {
            item.fIcon = fDocumentIcon;
        } else if (category == "image") {
            // The readers decode a large picture at a reduced scale when they can.
            if (LoadImageFile(path.Buffer(), item.fOwnImage, fIconSize, false) == 0)
                item.fIcon = &item.fOwnImage;
        } else if (category == "video") {
            QV_Movie movie;
            QV_PixelBuffer frame;
            // The frame a quarter of the way in is used: index 25 of 100 frames. If any step of
            // the chain fails, the partly prepared image is freed and the fallback icon stays.
            if (movie.Open(path.Buffer()) && item.fOwnImage.Allocate(movie.Width(), movie.Height(), 32) == 0 &&
                item.fOwnImage.GetPixelBuffer(frame) == 0 && movie.ReadFrame(frame, movie.FrameCount() / 4))
                item.fIcon = &item.fOwnImage;
            else
                item.fOwnImage.Free();
        } else if (category == "audio") {
            item.fIcon = GetResourceImage("AudioIcon");
        }
    }
    FitIcon(item);
}

void FolderView::FitIcon(FolderItem& item)
{
    QV_BaseImage* picture = item.fIcon;
    const int32_t width = picture ? picture->Width() : 0;
    const int32_t height = picture ? picture->Height() : 0;
    // A missing picture counts as 0 x 0 and leaves here too, so below this point picture is not
    // null and the larger side is above zero.
    if (width <= fIconSize && height <= fIconSize)
        return;
    const float scale = static_cast<float>(fIconSize) / static_cast<float>(std::max(width, height));
    // A 400 x 200 picture at icon size 100 has scale 0.25, so radius 3 and a final size of 100 x
    // 50. Reductions by less than 1.5 give radius 0 and skip the blur, which smooths detail too
    // fine for the smaller picture.
    const int32_t radius = static_cast<int32_t>(std::lround(1.0f / scale)) - 1;
    QV_BaseImage blurred;
    const QV_BaseImage* source = picture;
    QV_PixelBuffer pixels;
    // The entry's own picture can be blurred in place, since no other item draws it.
    if (radius >= 1 && picture == &item.fOwnImage) {
        if (picture->GetPixelBuffer(pixels) == 0)
            BoxBlurImage(pixels, radius);
    } else if (radius >= 1 && fIconSize < 64 && blurred.Allocate(width, height, 32) == 0) {
        // A shared picture stays as it is: a copy is blurred.
        QV_PixelBuffer from;
        if (picture->GetPixelBuffer(from) == 0 && blurred.GetPixelBuffer(pixels) == 0) {
            CopyImageRect(from, pixels, 0, 0);
            BoxBlurImage(pixels, radius);
            // Switched only once the copy is filled and blurred; if a buffer was not available,
            // the unblurred shared picture is scaled instead.
            source = &blurred;
        }
    }
    // At least one pixel per side: a 1000 x 2 picture at icon size 100 would otherwise round to a
    // height of 0.
    const int32_t newWidth = std::max(1, static_cast<int32_t>(std::lround(scale * width)));
    const int32_t newHeight = std::max(1, static_cast<int32_t>(std::lround(scale * height)));
    QV_BaseImage fitted;
    QV_PixelBuffer from, to;
    if (fitted.Allocate(newWidth, newHeight, 32) != 0 || source->GetPixelBuffer(from) != 0 ||
        fitted.GetPixelBuffer(to) != 0)
        return;
    StretchCopyImage(from, to, 0, 0, newWidth, newHeight);
    // The item changes only after all allocations have succeeded. The swap leaves its former
    // picture in the local fitted, to be released on return, and a shared icon is now replaced by
    // a private copy.
    item.fOwnImage.Swap(fitted);
    item.fIcon = &item.fOwnImage;
}

void FolderView::Reflow()
{
    const QV_Rect viewport = fScroller ? fScroller->ViewportBounds() : Bounds();
    // The bounds are inclusive, hence the 1: left 0 and right 399 make 400 pixels, or four columns
    // of 100.
    const int32_t width = viewport.right - viewport.left + 1;
    fColumns = std::max(1, width / fCellWidth);
    // Ten items in four columns take 10 / 4 + 1 = 3 rows. Eight items also get three, the last one
    // empty, and an empty folder gets one.
    SetSize(width, (CountItems() / fColumns + 1) * fCellHeight + 16);
    if (fScroller)
        fScroller->UpdateScrollBars();
    if (QV_Layer* layer = FindLayer()) {
        layer->RenderViews();
        layer->InvalidateAll();
    }
}

int32_t FolderView::IndexAt(int32_t x, int32_t y) const
{
    // Integer division rounds toward zero, so without this test a point just inside the margin
    // would land in the first row or column.
    if (x - kMargin < 0 || y - kMargin < 0)
        return -1;
    const int32_t column = (x - kMargin) / fCellWidth;
    // A point right of the last column belongs to no cell.
    if (column >= fColumns)
        return -1;
    // With four columns, column 1 of the second row is index 5. The product is taken in 64 bits so
    // a large y cannot overflow it, and cells past the last item answer -1.
    const int64_t index = column + static_cast<int64_t>(fColumns) * ((y - kMargin) / fCellHeight);
    return index < CountItems() ? static_cast<int32_t>(index) : -1;
}

QV_String FolderView::Label(const FolderItem& item)
{
    // A folder keeps its full name, because a dot in it does not start an extension.
    return item.fFolder ? item.fPath.FileName() : item.fPath.BaseName();
}

// Documents and movies get a different command depending on whether a document is open; images and
// sounds do not. The answer 0 makes MouseUp send nothing.
int32_t FolderView::OpenCommand(const QV_Path& path, bool hasDocument)
{
    const QV_String category = path.MimeCategory();
    if (path.GetMimeType() == kDocumentType)
        return hasDocument ? 3126 : 3111;
    if (category == "video")
        return hasDocument ? 3128 : 3111;
    if (category == "image")
        return 3127;
    if (category == "audio")
        return 3133;
    return 0;
}

void FolderView::Render()
{
    if (QV_Graphics* graphics = PrepareGraphics())
        Draw(*graphics);
}

void FolderView::Draw(QV_Graphics& graphics)
{
    QV_Graphics::StateSaver saver(graphics);
    graphics.SetColor(InterfaceColor(IC_WINDOW_BACKGROUND));
    graphics.FillRect(0, 0, Width() - 1, Height() - 1);
    graphics.fFont = ViewFont();
    const int32_t ascent = FontAscent();
    const float radius = std::round(static_cast<float>(ascent) / 11.0f);
    int32_t x = kMargin, y = kMargin;
    for (int32_t i = 0; i < CountItems(); ++i) {
        // Cells are filled row by row from the margin, the layout IndexAt inverts; a change to one
        // needs the same change in the other.
        if (i > 0 && i % fColumns == 0) {
            y += fCellHeight;
            x = kMargin;
        }
        const FolderItem& item = *fItems[static_cast<size_t>(i)];
        if (item.fSelected) {
            graphics.SetColor(InterfaceColor(IC_SELECTION));
            graphics.FillRoundRect(radius, x, y, x + fCellWidth, y + fCellHeight);
            graphics.SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
            graphics.FrameRoundRect(radius, x, y, x + fCellWidth, y + fCellHeight);
        }
        QV_PixelBuffer picture;
        // The picture is centred in the cell's width and in the icon band above the label: 64
        // pixels in a cell of 72 start at x + 4.
        if (item.fIcon && item.fIcon->GetPixelBuffer(picture) == 0)
            graphics.DrawImageAlpha(picture, static_cast<float>(x + fCellWidth / 2 - item.fIcon->Width() / 2),
                                    static_cast<float>(y + fIconSize / 2 - item.fIcon->Height() / 2), false);
        const QV_String label = Label(item);
        const QV_Rect box(x + kLabelInset, y + fIconSize, x + fCellWidth - kLabelInset, y + fIconSize + ascent);
        graphics.SetColor(InterfaceColor(IC_TEXT));
        // A label too wide for its cell is aligned left and clipped, so the start of the name
        // stays readable.
        const bool wide = graphics.fFont && graphics.fFont->TextWidth(label.Buffer()) > fCellWidth - 7;
        if (wide) {
            // Restores the clip at the end of this block; otherwise the following cells would be
            // cut to this label's box.
            QV_Graphics::StateSaver clip(graphics);
            graphics.SetClipRect(box.left, box.top, box.right, box.bottom);
            graphics.DrawTextInRect(label.Buffer(), box, QV_Graphics::TEXT_LEFT, QV_Graphics::TEXT_CENTERED);
        } else {
            graphics.DrawTextInRect(label.Buffer(), box, QV_Graphics::TEXT_CENTERED, QV_Graphics::TEXT_CENTERED);
        }
        x += fCellWidth;
    }
}

void FolderView::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (fHost)
        fHost->SendToMainWindow(1103);
    // Fetched again at each press and stopped whatever was hit, so a click on empty space also
    // silences a preview. The sound buffer stays until PreviewTick or StartPreview deletes it.
    fPreviewPlayer = fHost ? fHost->SoundPlayer() : nullptr;
    if (fPreviewPlayer)
        fPreviewPlayer->Stop();
    for (auto& item : fItems)
        item->fSelected = false;
    fDoubleClick = false;
    const int32_t index = IndexAt(x, y);
    const uint32_t now = QV_StopWatch::Now();
    if (index >= 0) {
        // fSelected still holds the index of the previous press here, so both presses must hit the
        // same entry; it is updated only below. fArmed keeps fLastPress out of the test until a
        // press has set it.
        if (index == fSelected && fArmed && now - fLastPress < kDoubleClickMilliseconds)
            fDoubleClick = true;
        fItems[static_cast<size_t>(index)]->fSelected = true;
    }
    fSelected = index;
    fLastPress = now;
    fArmed = true;
    Render();
    if (Parent())
        Parent()->Invalidate();
    else
        Invalidate();
    if (index >= 0 && fPreviewPlayer && fItems[static_cast<size_t>(index)]->fPath.MimeCategory() == "audio")
        StartPreview(*fItems[static_cast<size_t>(index)]);
}

// Success is judged by the samples found in the object. The caller gets either null or a sound it
// owns and must release with DeleteSoundBuffer.
QV_SoundFile* FolderView::OpenPreviewSound(const char* path)
{
    auto* sound = new QV_SoundFile;
    QV_SoundFile::Open(path, sound, false);
    if (!sound->fSamples || sound->fTotalSamples <= 0) {
        DeleteSoundBuffer(sound);
        return nullptr;
    }
    return sound;
}

void FolderView::StartPreview(const FolderItem& item)
{
    fPreviewPlayer->Reset();
    DeleteSoundBuffer(fPreviewSound);
    fPreviewSound = OpenPreviewSound(item.fPath.Buffer());
    // A timer left from an earlier preview needs no handling here: its next tick finds no sound
    // and stops it.
    if (!fPreviewSound)
        return;
    fPreviewPlayer->AddVoice(fPreviewSound, 0.0, 0);
    fPreviewPlayer->PlayRange(0.0f, fPreviewSound->Duration(), 1.0f);
    QV_Wnd* window = Window();
    // One timer serves successive previews. Its window is remembered because StopPreviewTimer must
    // stop it on the window that started it.
    if (!fPreviewTimer && window) {
        fPreviewTimer = window->StartTimer(kPreviewTickSeconds, this, MSG_PREVIEW_TICK);
        fTimerWindow = fPreviewTimer ? window : nullptr;
    }
}

void FolderView::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    // The press only marks the double click; opening waits for the release, and the index is
    // checked against the list before use.
    const bool open = fDoubleClick && fSelected >= 0 && fSelected < CountItems();
    fDoubleClick = false;
    if (!open)
        return;
    const FolderItem& item = *fItems[static_cast<size_t>(fSelected)];
    if (item.fFolder) {
        // Copied because SetFolder clears fItems and with it the item this path belongs to.
        const QV_Path folder = item.fPath;
        SetFolder(folder);
        return;
    }
    const int32_t command = OpenCommand(item.fPath, fHost && fHost->MainWindowHasDocument());
    if (command != 0)
        SendPath(command, item.fPath);
}

void FolderView::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == MSG_PREVIEW_TICK) {
        PreviewTick();
        return;
    }
    QV_View::HandleMessage(message);
}

void FolderView::PreviewTick()
{
    // Polls for the end of playback: while the player is busy nothing happens, and afterwards the
    // sound is freed and the timer stopped in the same tick.
    if (fPreviewSound && (!fPreviewPlayer || !fPreviewPlayer->IsPlaying())) {
        if (fPreviewPlayer)
            fPreviewPlayer->Reset();
        DeleteSoundBuffer(fPreviewSound);
        fPreviewSound = nullptr;
    }
    if (!fPreviewSound)
        StopPreviewTimer();
}

void FolderView::StopPreviewTimer()
{
    // The window may have been destroyed before this view, so it is checked to be alive before it
    // is called.
    if (fPreviewTimer && QV_Wnd::IsLiveWindow(fTimerWindow))
        fTimerWindow->StopTimer(fPreviewTimer);
    // Zero is what StartPreview reads as no timer running.
    fPreviewTimer = 0;
    fTimerWindow = nullptr;
}

void FolderView::SendPath(int32_t what, const QV_Path& path)
{
    QV_Message message(what);
    message.Set("path", path.Buffer());
    // The message is a local object that ends with this call, so its address must not be kept.
    DispatchMessage(&message);
}
