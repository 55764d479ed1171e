// TraceDlog: the dialog, its source picture and the black-and-white preview it traces.
#include "app/dialogs/tracedlog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/dialogs/imagepreview.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/filters/imagemedian.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/fields/qv_slider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "platform/system/platform_file.h"
#include "platform/windows/platform_window.h"

namespace {

// Reduces a layer's picture to a bounded source image, derives a black-and-white result from it
// with three sliders and starts a tracer on OK. The constructor fills fSource once; UpdatePreview
// rebuilds fResult from it each time, so slider changes do not pile up. The preview view points at
// fResult itself and needs only a redraw after that. UpdateWidgets exchanges the slider values
// with one set shared by all dialogs of this class.
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
constexpr int32_t kHighestThreshold = 255;
constexpr int32_t kHighestDetail = 8;
constexpr int32_t kHighestFatten = 4;

// All sliders made here send the same message, so one handler serves them and the whole preview is
// recomputed whichever one moved.
QV_Slider* MakeSlider(int32_t highest, bool tickMarks)
{
    auto* slider = new QV_Slider(TraceDlog::kSliderWidth, tickMarks, TraceDlog::kSliderMessage);
    slider->SetRange(0, highest);
    return slider;
}

// Tested before pixels are scaled or filtered here: a null buffer, another depth or an empty side
// is turned away.
bool HasPixels32(const QV_PixelBuffer& image)
{
    return image.pixels && image.depth == 32 && image.width > 0 && image.height > 0;
}

} // namespace

// The static is made on the first call and outlives each dialog. It is returned by reference so
// that UpdateWidgets can write into it directly.
TraceDlog::Settings& TraceDlog::Remembered()
{
    static Settings settings;
    return settings;
}

// Keeps the proportions and never enlarges: 1000 x 600 becomes 400 x 240, while 300 x 200 stays as
// it is. A square takes the second branch, where 800 x 800 gives 400 x 400. The product is taken
// in double, so a large side cannot overflow it.
void TraceDlog::SourceSize(int32_t width, int32_t height, int32_t& sourceWidth, int32_t& sourceHeight)
{
    sourceWidth = width;
    sourceHeight = height;
    if (width <= kLargestSide && height <= kLargestSide)
        return;
    if (height < width) {
        sourceWidth = kLargestSide;
        sourceHeight = static_cast<int32_t>(std::lround(double(height) * kLargestSide / width));
    } else {
        sourceHeight = kLargestSide;
        sourceWidth = static_cast<int32_t>(std::lround(double(width) * kLargestSide / height));
    }
    // A very thin picture can round to nothing: 2000 x 2 gives a height of 0.4, rounded to 0, and
    // an image needs at least one pixel.
    sourceWidth = std::max(sourceWidth, 1);
    sourceHeight = std::max(sourceHeight, 1);
}

TraceDlog::TraceDlog(KavoDoc* document, ImageLayer* layer, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/TraceDlog/Title=Trace Image"), owner)
    , fDocument(document)
    , fLayer(layer)
{
    fName = "TraceDlog";
    const std::string program = std::string(QV_App::ProgramFolder().Buffer()) + "/" + kTracerProgram;
    // Looked up once, here; OnClose picks its route by this flag and does not test the file again.
    fExternalTracer = Platform::IsReadableRegularFile(program.c_str());

    QV_PixelBuffer picture;
    if (fLayer && fLayer->Picture().GetPixelBuffer(picture) == 0 && HasPixels32(picture)) {
        int32_t width = 0, height = 0;
        SourceSize(picture.width, picture.height, width, height);
        QV_PixelBuffer source, result;
        // Both images must be ready or both are freed, so the filters never meet a source without
        // a result of the same size.
        if (fSource.Allocate(width, height, 32) == 0 && fResult.Allocate(width, height, 32) == 0 &&
            fSource.GetPixelBuffer(source) == 0 && fResult.GetPixelBuffer(result) == 0) {
            if (width == picture.width && height == picture.height)
                CopyImageRect(picture, source, 0, 0);
            else
                StretchCopyImage(picture, source, 0, 0, width, height);
            CopyImageRect(source, result, 0, 0);
        } else {
            fSource.Free();
            fResult.Free();
        }
    }
    BuildViews();
}

TraceDlog::~TraceDlog() = default;

void TraceDlog::BuildViews()
{
    auto* layout = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/TraceDlog/Preview=Preview:")), QV_View::ALIGN_LEFT);
    layout->PushH(QV_View::ALIGN_LEFT, 8);
    layout->PushV(QV_View::ALIGN_TOP, 8);
    fPreview = new ImagePreview;
    // A pointer, not a copy: the view shows whatever UpdatePreview last wrote. The images are
    // allocated before BuildViews runs, so the size taken below is the final one.
    fPreview->fImage = &fResult;
    if (fResult.Width() > 0)
        fPreview->SetSize(fResult.Width(), fResult.Height());
    layout->AddChild(fPreview, QV_View::ALIGN_CENTER);
    layout->Pop();
    layout->PushV(QV_View::ALIGN_TOP, 8);
    // Sized by a longer text, so the column keeps its width in every language.
    auto* thresholdLabel = new QV_DynamicText("Here's a big long string longer than I need.", 0, 0);
    thresholdLabel->SetValue(Localize("/Dialogs/TraceDlog/Threshold=Threshold:"));
    layout->AddChild(thresholdLabel, QV_View::ALIGN_LEFT);
    fThreshold = MakeSlider(kHighestThreshold, false);
    layout->AddChild(fThreshold, QV_View::ALIGN_FILL);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/TraceDlog/DetailReduction=Detail reduction:")),
                     QV_View::ALIGN_LEFT);
    fDetail = MakeSlider(kHighestDetail, false);
    layout->AddChild(fDetail, QV_View::ALIGN_FILL);
    layout->AddChild(new QV_StaticText(Localize("/Dialogs/TraceDlog/FattenLines=Fatten Lines:")),
                     QV_View::ALIGN_LEFT);
    fFatten = MakeSlider(kHighestFatten, true);
    layout->AddChild(fFatten, QV_View::ALIGN_FILL);
    layout->Pop();
    layout->Pop();
    AddOkCancelRow(layout);
    AddView(layout);
}

void TraceDlog::HandleMessage(QV_Message* message)
{
    if (message->fWhat == kSliderMessage) {
        UpdatePreview();
        fPreview->Invalidate();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void TraceDlog::UpdateWidgets(bool toValues)
{
    Settings& remembered = Remembered();
    if (!toValues) {
        // The sliders are set before UpdatePreview, which reads its parameters from them.
        fThreshold->SetValue(remembered.threshold);
        fDetail->SetValue(remembered.detail);
        fFatten->SetValue(remembered.fatten);
        UpdatePreview();
        fPreview->Invalidate();
        return;
    }
    // Computed once more so that the result to be traced belongs to the very values remembered
    // below. Cancel leaves the remembered values alone, since they are written only on this path.
    UpdatePreview();
    remembered.threshold = fThreshold->fValue;
    remembered.detail = fDetail->fValue;
    remembered.fatten = fFatten->fValue;
}

void TraceDlog::UpdatePreview()
{
    QV_PixelBuffer source, result;
    if (fSource.GetPixelBuffer(source) != 0 || fResult.GetPixelBuffer(result) != 0)
        return;
    // Either branch overwrites the whole result from the source, which clears away the previous
    // threshold and widening.
    if (fDetail->fValue >= 1)
        MedianFilterImage(source, result, fDetail->fValue);
    else
        CopyImageRect(source, result, 0, 0);
    // A pixel the tracer cannot see through counts as white.
    WhitenClearPixels(result, kOpaqueAlpha);
    // This has to follow the whitening, or a clear pixel with dark colour bytes would turn black
    // and be traced as a shape. It comes before the widening so that lines grow from pure black
    // and white, not from greys.
    ThresholdImage(result, fThreshold->fValue);
    FattenLines(result, fFatten->fValue);
}

// The square filters of the framework work on alpha: the blue channel goes through a scratch
// image's alpha and comes back as the grey of all three colours.
void TraceDlog::FattenLines(const QV_PixelBuffer& image, int32_t fatten)
{
    if (fatten == 0 || !HasPixels32(image))
        return;
    QV_BaseImage scratch;
    QV_PixelBuffer blue;
    // Without a scratch image the lines simply keep their width.
    if (scratch.Allocate(image.width, image.height, 32) != 0 || scratch.GetPixelBuffer(blue) != 0)
        return;
    CopyImageBlueToAlpha(image, blue);
    // Eroding takes the lowest value in the square, and black is the lowest, so dark lines grow:
    // with fatten 1 a line one pixel wide becomes three wide. The slider starts at 0, so a
    // negative value can come only from a direct caller.
    if (fatten > 0)
        ErodeImageAlpha(blue, blue, fatten);
    else
        DilateImageAlpha(blue, blue, -fatten);
    CopyImageAlphaToGrey(blue, image);
}

// The caller provides the buffer. On an unusable image nothing is written to it, and no error is
// reported. The alpha limit is the one UpdatePreview uses, so both agree on which pixels are
// white.
void TraceDlog::PrepareTraceBitmap(const QV_PixelBuffer& image, uint8_t* rgba)
{
    if (!HasPixels32(image) || !rgba)
        return;
    ConvertImageToOpaqueRgba(image, rgba, kOpaqueAlpha);
}

void TraceDlog::OnClose(int32_t result)
{
    if (result != MSG_OK)
        return;
    QV_Wnd* window = Window();
    // Hidden before the tracing starts, since that runs inside this call and would otherwise leave
    // the finished dialog on screen.
    if (window && window->NativeHandle())
        Platform::HideNativeWindow(window->NativeHandle());
    if (fExternalTracer)
        TraceImage();
    else
        ImportTrace();
}
