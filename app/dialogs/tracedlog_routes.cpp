// TraceDlog: the two tracers. Both work in a fresh private folder, made for the trace alone
// and removed with its files afterwards, so no file they read can have been prepared, linked or
// swapped by anyone else; the external tracer is started from its fixed place with an argument
// vector, and a tracer that overruns is ended rather than waited for.
#include "app/dialogs/tracedlog.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/dialogs/genericprogress.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_program.h"
#include "platform/system/platform_tempfile.h"
#include "platform/trace/platform_autotrace.h"
#include "platform/trace/platform_traceeps.h"

namespace {

// Turns a picture into a new vector layer by two routes. TraceImage saves fResult as a bitmap and
// has RunTracer make an EPS of it in a child program, with an alert on an overrun; ImportTrace
// fits splines in this process and writes the EPS itself. Both then import the EPS through
// ImportUnderPanel, name the layer, key the source layer's present state at frame 0 and end in
// FinishTrace. A failed step returns early and leaves the clearing up to the folder object's
// destructor.
constexpr int32_t kPollMs = 20;
constexpr int32_t kImageQuality = 100;
constexpr const char* kBitmapName = "tracing_image.bmp";
constexpr const char* kEpsName = "tracing_image.eps";

// The trace's own folder inside the program's temporary folder; removed with its files when
// the trace ends, whichever way.
class TraceFolder {
public:
    // An empty path is the sign that the folder could not be made. Ask Made() before Join(): on an
    // empty path, Join("tracing_image.bmp") would give "/tracing_image.bmp", a name at the root.
    TraceFolder() : fPath(Platform::CreateTempFolder(GetTempFolder().Buffer(), "trace_")) {}
    ~TraceFolder()
    {
        if (!fPath.empty())
            Platform::RemoveTempFolder(fPath.c_str());
    }
    // Copying is barred because two objects with the same path would both remove the folder, the
    // first of them while the other still used it.
    TraceFolder(const TraceFolder&) = delete;
    TraceFolder& operator=(const TraceFolder&) = delete;

    bool Made() const { return !fPath.empty(); }
    std::string Join(const char* name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

int BitmapFormat()
{
    // The codecs come first, so that the index is read only once they are set up.
    EnsureImageCodecs();
    return BmpFormatIndex;
}

// The options of the built-in tracer: its defaults with the five that suit a traced drawing.
Platform::TraceFittingOptions TracingOptions()
{
    Platform::TraceFittingOptions options;
    options.cornerAlwaysThreshold = 5.0;
    options.cornerSurround = 1;
    options.cornerThreshold = 60.0;
    options.errorThreshold = 0.5;
    options.noiseRemoval = 0.1;
    return options;
}

// Takes the value the source channel has now and keys it at frame 0 of the new one. The source's
// other keys are not carried over: a rotation standing at 45 now becomes a key of 45 at frame 0,
// whatever the source has there itself.
template <class Channel>
void KeyCurrentValue(Channel& to, const Channel& from)
{
    to.SetValue(0, from.Value());
}

} // namespace

void TraceDlog::ShowPanel()
{
    // A panel already up is kept, so RunTracer and then ImportUnderPanel can both ask for one
    // without stacking a second.
    if (!fParentWnd || GenericProgress::Current())
        return;
    auto* panel = new GenericProgress(Localize("/Dialogs/TraceDlog/TracingBWImage=Tracing B&W Image"), fParentWnd);
    fParentWnd->AddLayer(panel);
    panel->RenderViews();
    panel->InvalidateAll();
}

bool TraceDlog::RunTracer(const char* epsPath, const char* bitmapPath)
{
    const std::string program = std::string(QV_App::ProgramFolder().Buffer()) + "/" + kTracerProgram;
    Platform::ChildProgram* child =
        Platform::StartProgram({ program, "-e", "-c", "-q", "-k", "0.5", "-o", epsPath, bitmapPath });
    // A program that did not start gives true as well: false is kept for the overrun, which is
    // what TraceImage's alert speaks of.
    if (!child)
        return true;
    ShowPanel();
    const auto start = std::chrono::steady_clock::now();
    int exitCode = 0;
    bool ended = false;
    for (;;) {
        // Waits in slices of kPollMs so that the panel can repaint between them. The limit is
        // looked at after a slice, so a limit of 1000 ms may be noticed some 20 ms late.
        if (Platform::WaitForProgram(child, kPollMs, &exitCode) != 0) {
            ended = true;
            break;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= std::chrono::milliseconds(fTracerLimitMs))
            break;
        // Repaints only: nothing may close the document or this dialog meanwhile.
        GenericProgress::SetProgress(false, 0.0f);
    }
    // Stopping comes before the release because it still needs the handle, which is then released
    // on both ways out of the loop.
    if (!ended)
        Platform::StopProgram(child, kTracerGraceMs, &exitCode);
    Platform::ReleaseProgram(child);
    return ended;
}

MeshLayer* TraceDlog::ImportUnderPanel(const char* epsPath, const rgb_color* fill, bool normalise)
{
    ShowPanel();
    const ProgressCallback progress = GenericProgress::Current() ? GenericProgress::SetProgress : nullptr;
    // The import returns a status and not the layer, so the new layer is known by the selection
    // having moved. An unchanged selection, none at all or a layer of another type gives null, and
    // the callers then stop.
    KavoLayer* before = fDocument->fSelLayer;
    // Samples limited and any size allowed: a traced picture can be large.
    const int32_t result = fDocument->ImportEPS(epsPath, false, fill, 1, normalise, progress, 1);
    KavoLayer* now = fDocument->fSelLayer;
    if (result != KavoDoc::IMPORT_OK || now == before || !now || now->LayerType() != LT_VECTOR)
        return nullptr;
    return dynamic_cast<MeshLayer*>(now);
}

void TraceDlog::NameTracedLayer(MeshLayer* traced, bool withoutQuotes)
{
    // With withoutQuotes set, a layer named Logo "A" becomes Logo A (Traced) with the English
    // text; the quotes go from the whole name, the localised ending included.
    std::string name = std::string(fLayer->Name()) + Localize("/Dialogs/TraceDlog/Traced= (Traced)");
    if (withoutQuotes)
        name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    traced->SetName(name.c_str());
}

// Both routes call this last, when the new layer has its name and keys, so the frame set here and
// the two messages find it complete.
void TraceDlog::FinishTrace()
{
    fDocument->SetCurFrame(fDocument->CurFrame());
    fDocument->SetDirty();
    SendWhat(1006);
    SendWhat(1005);
}

void TraceDlog::TraceImage()
{
    if (!fDocument || !fLayer)
        return;
    // Lives until the function returns, so the early returns below need no clearing up of their
    // own, and the files stay in place for the import.
    TraceFolder folder;
    if (!folder.Made())
        return;
    const std::string bitmapPath = folder.Join(kBitmapName);
    const std::string epsPath = folder.Join(kEpsName);
    fLayer->SetSecondarySelection(false);
    // The width is tested first, so an empty result is not handed to the encoder.
    if (fResult.Width() <= 0 || SaveImageFile(fResult, bitmapPath.c_str(), BitmapFormat(), kImageQuality) != 0)
        return;
    if (!RunTracer(epsPath.c_str(), bitmapPath.c_str())) {
        GenericProgress::SetProgress(true, 0.0f);
        Alert(fParentWnd, ALERT_EXCLAMATION,
              Localize("/Dialogs/TraceDlog/TracerTimedOut=The tracing program did not finish in time."), nullptr,
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    MeshLayer* traced = ImportUnderPanel(epsPath.c_str(), nullptr, true);
    if (!traced)
        return;
    NameTracedLayer(traced, true);
    KeyCurrentValue(traced->fRotationZ, fLayer->fRotationZ);
    KeyCurrentValue(traced->fTranslation, fLayer->fTranslation);
    KeyCurrentValue(traced->fFlipH, fLayer->fFlipH);
    KeyCurrentValue(traced->fFlipV, fLayer->fFlipV);
    FinishTrace();
}

void TraceDlog::ImportTrace()
{
    if (!fDocument || !fLayer)
        return;
    TraceFolder folder;
    QV_PixelBuffer result;
    if (!folder.Made() || fResult.GetPixelBuffer(result) != 0)
        return;
    const std::string epsPath = folder.Join(kEpsName);
    // Four bytes per pixel, matching the 4 given to TraceBitmap. Widening before the
    // multiplication matters: 40000 × 40000 × 4 is 6.4 billion, too much for int32_t.
    std::vector<uint8_t> rgba(static_cast<size_t>(result.width) * static_cast<size_t>(result.height) * 4);
    PrepareTraceBitmap(result, rgba.data());
    Platform::TraceSplines splines;
    const Platform::TraceBitmap bitmap(rgba.data(), result.width, result.height, 4);
    if (!Platform::FitSplines(bitmap, TracingOptions(), splines) ||
        !Platform::WriteTraceEps(splines, epsPath.c_str(), "trace.eps", 0, 0, result.width, result.height))
        return;
    const rgb_color black { 0, 0, 0, 255 };
    MeshLayer* traced = ImportUnderPanel(epsPath.c_str(), &black, false);
    if (!traced)
        return;
    // Done only after a successful import, so a failed trace leaves this selection alone;
    // TraceImage clears it before it saves the bitmap.
    fLayer->SetSecondarySelection(false);
    NameTracedLayer(traced, false);
    KeyCurrentValue(traced->fTranslation, fLayer->fTranslation);
    KeyCurrentValue(traced->fScale, fLayer->fScale);
    KeyCurrentValue(traced->fRotationX, fLayer->fRotationX);
    KeyCurrentValue(traced->fRotationY, fLayer->fRotationY);
    KeyCurrentValue(traced->fRotationZ, fLayer->fRotationZ);
    KeyCurrentValue(traced->fShear, fLayer->fShear);
    KeyCurrentValue(traced->fFlipH, fLayer->fFlipH);
    KeyCurrentValue(traced->fFlipV, fLayer->fFlipV);
    KeyCurrentValue(traced->fVisibility, fLayer->fVisibility);
    KeyCurrentValue(traced->fBlur, fLayer->fBlur);
    KeyCurrentValue(traced->fAlpha, fLayer->fAlpha);
    traced->SetBlendingMode(fLayer->BlendingMode());
    // Bitmap pixels (y up) onto the picture's own rectangle in layer units.
    const float width = static_cast<float>(result.width);
    const float height = static_cast<float>(result.height);
    K_Mesh& mesh = traced->Mesh();
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        const QV_Vector2 pixels = point->fPos;
        // Needs raw pixel coordinates, hence the import with normalise false. The picture's centre
        // becomes the origin: with a bitmap 200 wide and a shape width of 2, x = 0 goes to -1, 100
        // to 0 and 200 to 1.
        point->fPos = QV_Vector2((pixels.x / width - 0.5f) * fLayer->ShapeWidth(),
                                 (pixels.y / height - 0.5f) * fLayer->ShapeHeight());
        // The key at frame 0 has to follow the moved point, or the animated position would keep
        // the pixel coordinates.
        point->fAnimPos.SetValue(0, point->fPos);
    }
    FinishTrace();
}
