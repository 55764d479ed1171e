// TraceDlog: the Trace Image dialog, which turns the current image layer's picture into a new
// vector layer of black shapes, through the potrace program or the built-in tracer.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/dialogs/qv_dialog.h"

class ImageLayer;
class ImagePreview;
class KavoDoc;
class MeshLayer;
class QV_Slider;
class QV_Wnd;

// The preview is the picture at most kLargestSide pixels on its longer side, made black and
// white by the three sliders; OK traces exactly that picture. The external tracer is the
// program file Tools/potrace/potrace in the program's folder, started from there with an
// argument vector on files in a fresh private folder that goes with them afterwards.
class TraceDlog : public QV_Dialog {
public:
    static constexpr int32_t kLargestSide = 400;
    static constexpr int32_t kSliderMessage = 5801;
    static constexpr int32_t kSliderWidth = 256;
    // Pixels whose alpha is below this count as white.
    static constexpr int32_t kOpaqueAlpha = 12;
    // How long the external tracer may run, and how long it is given to end once asked.
    static constexpr int32_t kTracerLimitMs = 30000;
    static constexpr int32_t kTracerGraceMs = 1000;
    static constexpr const char* kTracerProgram = "Tools/potrace/potrace";

    // The slider values of the last OK, kept until the program quits.
    struct Settings {
        int32_t threshold = 128;
        int32_t detail = 0;
        int32_t fatten = 0;
    };
    static Settings& Remembered();

    // Neither the document nor the layer is owned; the layer may be null or hold no picture,
    // which gives an empty preview.
    TraceDlog(KavoDoc* document, ImageLayer* layer, QV_Wnd* owner);
    ~TraceDlog() override;

    // 5801 recomputes and redraws the preview; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: the remembered values into the sliders and the preview drawn; true: the preview
    // recomputed and the sliders' values remembered.
    void UpdateWidgets(bool toValues) override;
    // OK hides the window and traces; Cancel does nothing.
    void OnClose(int32_t result) override;

    // Detail reduction, the transparent parts made white, the threshold, then the widening.
    void UpdatePreview();
    // The external route: the picture saved as BMP, the program run on it, its EPS imported
    // normalised under the progress panel. The built-in route: traced in memory, the EPS
    // imported in black over the picture's own area.
    void TraceImage();
    void ImportTrace();

    // The source's size for a picture of width x height.
    static void SourceSize(int32_t width, int32_t height, int32_t& sourceWidth, int32_t& sourceHeight);
    // Dark lines grow by fatten pixels on each side: B, G and R become the darkest (for a
    // negative fatten the lightest) blue of the square around each pixel; alpha stays.
    static void FattenLines(const QV_PixelBuffer& image, int32_t fatten);
    // Red, green, blue, alpha bytes of the B, G, R, A image, opaque, its nearly transparent
    // pixels white; width x height x 4 bytes.
    static void PrepareTraceBitmap(const QV_PixelBuffer& image, uint8_t* rgba);

    ImageLayer* Layer() const { return fLayer; }
    bool HasExternalTracer() const { return fExternalTracer; }
    const QV_BaseImage& Source() const { return fSource; }
    const QV_BaseImage& Result() const { return fResult; }
    ImagePreview* Preview() const { return fPreview; }
    QV_Slider* ThresholdSlider() const { return fThreshold; }
    QV_Slider* DetailSlider() const { return fDetail; }
    QV_Slider* FattenSlider() const { return fFatten; }
    // Tests give the external tracer less time.
    void SetTracerLimit(int32_t milliseconds) { fTracerLimitMs = milliseconds; }

private:
    void BuildViews();
    // Puts the progress panel on the owner window; nothing without one.
    void ShowPanel();
    // Runs the tracer on the files with the panel up, letting repaints through; false when it
    // overran the limit and had to be ended.
    bool RunTracer(const char* epsPath, const char* bitmapPath);
    // The import of either route under the panel: the layer it made, or null when it made none.
    MeshLayer* ImportUnderPanel(const char* epsPath, const rgb_color* fill, bool normalise);
    // The traced layer's name: the image layer's followed by " (Traced)".
    void NameTracedLayer(MeshLayer* traced, bool withoutQuotes);
    // The frame shown again, the document changed, and the palettes and the window told.
    void FinishTrace();

    KavoDoc* fDocument;
    ImageLayer* fLayer;
    bool fExternalTracer = false;
    QV_BaseImage fSource;
    QV_BaseImage fResult;
    int32_t fTracerLimitMs = kTracerLimitMs;
    // Not owned: views of the dialog.
    ImagePreview* fPreview = nullptr;
    QV_Slider* fThreshold = nullptr;
    QV_Slider* fDetail = nullptr;
    QV_Slider* fFatten = nullptr;
};
