// RenderSettings: the record of one render job, which the render manager hands to every layer.
#include "lib_kavo/draw/rendersettings.h"

#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/draw/xgraphics.h"

// Gives a render job's record its start values and sets the rules for copying it. The constructor
// nulls the render style itself because Reset spares that pointer. Reset and CopyFrom both drop
// the auxiliary context and the 3D raster, so neither passes between records, and AuxGraphicsFor
// decides who gets to see the context.
RenderSettings::RenderSettings()
{
    fRenderStyle = nullptr;
    Reset();
}

// Defaulted here, where the includes complete XGraphics and QV_Raster3D, because the owning
// pointers need the full types to delete them.
RenderSettings::~RenderSettings() = default;

// The fields have no initialisers in the class, so a new one must be added here and in CopyFrom.
void RenderSettings::Reset()
{
    fDocument = nullptr;
    fTarget = nullptr;
    fAuxGraphics.reset();
    fSpareImage = nullptr;
    fRaster3D.reset();
    fEditorDraw = false;
    fAntialias = true;
    fShapeEffects = true;
    fLayerEffects = true;
    fVariableLineWidths = false;
    fHalfSize = false;
    fHalfFrameRate = false;
    fReducedParticles = false;
    fExtraSmoothImages = true;
    fNtscSafe = false;
    fNonPremultiplied = false;
    fNoStrokes = false;
    fSkipPatches = false;
    fStartFrame = 0;
    fEndFrame = 0;
    fFrameStep = 1;
    fFirstFrame = 0;
    fWorkerIndex = 0;
    fWorkerCount = 1;
    fOutputPath = "";
    fFormat = 0;
    fMargin = 0;
    fPsdWriter = nullptr;
    fMovieWriters = nullptr;
    fSwfMovie = nullptr;
    fKeepBackground = false;
}

void RenderSettings::CopyFrom(const RenderSettings& other)
{
    // Copying a record onto itself would otherwise free its own context and raster.
    if (&other == this)
        return;
    fDocument = other.fDocument;
    fTarget = other.fTarget;
    fAuxGraphics.reset();
    fSpareImage = other.fSpareImage;
    fRaster3D.reset();
    fEditorDraw = other.fEditorDraw;
    fAntialias = other.fAntialias;
    fShapeEffects = other.fShapeEffects;
    fLayerEffects = other.fLayerEffects;
    fVariableLineWidths = other.fVariableLineWidths;
    fHalfSize = other.fHalfSize;
    fHalfFrameRate = other.fHalfFrameRate;
    fReducedParticles = other.fReducedParticles;
    fExtraSmoothImages = other.fExtraSmoothImages;
    fNtscSafe = other.fNtscSafe;
    fNonPremultiplied = other.fNonPremultiplied;
    fNoStrokes = other.fNoStrokes;
    fSkipPatches = other.fSkipPatches;
    fStartFrame = other.fStartFrame;
    fEndFrame = other.fEndFrame;
    fFrameStep = other.fFrameStep;
    fFirstFrame = other.fFirstFrame;
    fWorkerIndex = other.fWorkerIndex;
    fWorkerCount = other.fWorkerCount;
    fOutputPath = other.fOutputPath;
    fFormat = other.fFormat;
    fMargin = other.fMargin;
    fRenderStyle = other.fRenderStyle;
    fPsdWriter = nullptr;
    fMovieWriters = other.fMovieWriters;
    fSwfMovie = other.fSwfMovie;
    fKeepBackground = other.fKeepBackground;
}

XGraphics* RenderSettings::AuxGraphicsFor(const XGraphics* graphics) const
{
    // With null graphics there is no drawing to hide the context, so it is handed out.
    if (graphics && graphics->fDrawing.fAuxHidden)
        return nullptr;
    return fAuxGraphics.get();
}
