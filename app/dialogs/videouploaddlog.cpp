// VideoUploadDlog: the movie's name and picture, and choosing another movie.
#include "app/dialogs/videouploaddlog.h"

#include <cmath>
#include <cstring>

#include "app/application/kavoprefs.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "platform/windows/platform_window.h"

namespace {

// Shows the stored movie's file name with a still from it, and lets the user confirm, cancel or go
// for another movie. The constructor builds the widgets and has MakePicture fill fPicture, which
// the picture view then points at. MakePicture reads one frame, scales it down through a second
// image if it is too large and falls back on a plain red square. HandleMessage deals with the
// change request and leaves other messages to QV_Dialog.
constexpr int32_t kSpacing = 8;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kStandInSide = 32;

// side * numerator / denominator rounded half away from zero, at least 1.
int32_t ScaledSide(int32_t side, int32_t numerator, int32_t denominator)
{
    // Worked out in double, so the product cannot overflow int32_t. The lower bound of 1 serves
    // very thin pictures: a height of 5 at a width of 10000 gives 5 * 640 / 10000 = 0.32, which
    // rounds to 0 and becomes 1.
    const double scaled = static_cast<double>(side) * numerator / denominator;
    const auto rounded = static_cast<int32_t>(std::lround(scaled));
    return rounded > 0 ? rounded : 1;
}

void FillRed(QV_BaseImage& picture)
{
    QV_PixelBuffer buffer;
    if (picture.Allocate(kStandInSide, kStandInSide, 32) != 0 || picture.GetPixelBuffer(buffer) != 0)
        return;
    for (int32_t y = 0; y < buffer.height; ++y) {
        for (int32_t x = 0; x < buffer.width; ++x) {
            uint8_t* pixel = buffer.PixelAt(x, y);
            // Stored blue, green, red, alpha.
            pixel[0] = 0;
            pixel[1] = 0;
            pixel[2] = 255;
            pixel[3] = 255;
        }
    }
}

} // namespace

bool VideoUploadDlog::MakePicture(const char* path, QV_BaseImage& picture)
{
    // Emptied first, so that a failed open leaves no earlier picture behind and the width test at
    // the end sees only what this call made.
    picture.Free();
    QV_Movie movie;
    if (!path || !movie.Open(path))
        return false;
    const int32_t width = movie.Width();
    const int32_t height = movie.Height();
    // Whole-number division: 100 frames give frame 25, and fewer than 4 give frame 0.
    const int32_t frame = movie.FrameCount() / 4;
    QV_PixelBuffer target;
    if (width > 0 && height > 0) {
        // With both sides within the limit the frame is read straight into the picture at its own
        // size; small movies are not enlarged.
        if (width <= kPictureSide && height <= kPictureSide) {
            if (picture.Allocate(width, height, 32) == 0 && picture.GetPixelBuffer(target) == 0)
                movie.ReadFrame(target, frame);
        } else {
            // The longer side becomes 640 and the other follows in proportion: 1920 × 1080 gives
            // 640 and 1080 * 640 / 1920 = 360. Equal sides come out as 640 × 640.
            const int32_t shownWidth = height < width ? kPictureSide : ScaledSide(width, kPictureSide, height);
            const int32_t shownHeight = height < width ? ScaledSide(height, kPictureSide, width) : kPictureSide;
            QV_BaseImage whole;
            QV_PixelBuffer source;
            if (whole.Allocate(width, height, 32) == 0 && whole.GetPixelBuffer(source) == 0 &&
                picture.Allocate(shownWidth, shownHeight, 32) == 0 && picture.GetPixelBuffer(target) == 0) {
                movie.ReadFrame(source, frame);
                StretchCopyImage(source, target, 0, 0, shownWidth, shownHeight);
            } else {
                // The picture may have been allocated before a later step failed; emptying it lets
                // the width test below choose the red one.
                picture.Free();
            }
        }
    }
    if (picture.Width() <= 0)
        FillRed(picture);
    movie.Close();
    return true;
}

VideoUploadDlog::VideoUploadDlog(QV_Wnd* owner, int32_t command)
    : QV_Dialog(Localize("/Dialogs/VideoUploadDlog/Title=Video Upload"), owner)
    , fCommand(command)
{
    fName = "VideoUploadDlog";
    const QV_String& moviePath = KavoPrefs::PreviousExportedMovie;
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);
    layout->PushH(QV_View::ALIGN_LEFT, kSpacing);
    layout->AddChild(new QV_StaticText(Localize(
                         "/Dialogs/VideoUploadDlog/TheFollowingVideoWillBeUploaded=The following video will be uploaded:")),
                     QV_View::ALIGN_CENTER);
    fFileName = new QV_StaticText(QV_Path(moviePath.Buffer()).FileName().Buffer());
    layout->AddChild(fFileName, QV_View::ALIGN_CENTER);
    layout->Pop();
    // The view is given a pointer to the member fPicture, so the picture has to stay in place
    // while the view uses it.
    if (MakePicture(moviePath.Buffer(), fPicture)) {
        fPictureView = new QV_StaticPicture(&fPicture, "");
        layout->AddChild(fPictureView, QV_View::ALIGN_CENTER);
    }
    layout->PushH(QV_View::ALIGN_RIGHT, kSpacing);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, kButtonWidth, true, kFollow);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kButtonWidth, false, kFollow);
    layout->AddChild(ok, QV_View::ALIGN_CENTER);
    layout->AddChild(cancel, QV_View::ALIGN_CENTER);
    layout->AddChild(new QV_Button(Localize("/Dialogs/VideoUploadDlog/ChangeMovie=Change Movie"), kChangeMovie,
                                   kButtonWidth, false, kFollow),
                     QV_View::ALIGN_CENTER);
    layout->Pop();
    fDefaultButton = ok;
    fCancelButton = cancel;
    AddView(layout);
}

void VideoUploadDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat != kChangeMovie) {
        QV_Dialog::HandleMessage(message);
        return;
    }
    // Fetched before the Cancel is sent, because the command further down goes to the same window.
    QV_Wnd* window = Window();
    if (window && window->NativeHandle())
        Platform::HideNativeWindow(window->NativeHandle());
    // The window ends its loop later, so the dialog is still there after this.
    SendWhat(MSG_CANCEL);
    // Cleared before the command is sent, so that its handler no longer finds the old movie's
    // name.
    KavoPrefs::PreviousExportedMovie = "";
    if (window)
        window->SendWhat(fCommand);
}
