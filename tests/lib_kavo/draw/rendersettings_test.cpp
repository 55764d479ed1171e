// The render job record: its start values, what Reset keeps and frees, and what it owns.
#include "lib_kavo/draw/rendersettings.h"

#include <gtest/gtest.h>

#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// Pins down the render job record through its three ways of getting values: construction, Reset
// and CopyFrom. The shared check lists the job defaults but leaves out the render style, because a
// new record has none while a reset one keeps its pointer. The tests also separate what the record
// merely points to, such as the spare image and movie writers, from the auxiliary graphics and 3D
// raster it owns and frees.
void ExpectJobDefaults(const RenderSettings& settings)
{
    EXPECT_EQ(settings.fDocument, nullptr);
    EXPECT_EQ(settings.fTarget, nullptr);
    EXPECT_EQ(settings.fAuxGraphics, nullptr);
    EXPECT_EQ(settings.fSpareImage, nullptr);
    EXPECT_EQ(settings.fRaster3D, nullptr);
    EXPECT_FALSE(settings.fEditorDraw);
    // The switches for antialiasing, shape effects, layer effects and extra smooth images start
    // on; the other switches checked here start off.
    EXPECT_TRUE(settings.fAntialias);
    EXPECT_TRUE(settings.fShapeEffects);
    EXPECT_TRUE(settings.fLayerEffects);
    EXPECT_FALSE(settings.fVariableLineWidths);
    EXPECT_FALSE(settings.fHalfSize);
    EXPECT_FALSE(settings.fHalfFrameRate);
    EXPECT_FALSE(settings.fReducedParticles);
    EXPECT_TRUE(settings.fExtraSmoothImages);
    EXPECT_FALSE(settings.fNtscSafe);
    EXPECT_FALSE(settings.fNonPremultiplied);
    EXPECT_FALSE(settings.fNoStrokes);
    EXPECT_FALSE(settings.fSkipPatches);
    EXPECT_EQ(settings.fStartFrame, 0);
    EXPECT_EQ(settings.fEndFrame, 0);
    EXPECT_EQ(settings.fFrameStep, 1);
    EXPECT_EQ(settings.fFirstFrame, 0);
    EXPECT_TRUE(settings.fOutputPath.IsEmpty());
    EXPECT_EQ(settings.fFormat, 0);
    EXPECT_EQ(settings.fMargin, 0);
    EXPECT_EQ(settings.fPsdWriter, nullptr);
    EXPECT_EQ(settings.fMovieWriters, nullptr);
    EXPECT_EQ(settings.fSwfMovie, nullptr);
    EXPECT_FALSE(settings.fKeepBackground);
}

TEST(RenderSettings, ANewRecordHoldsTheJobDefaultsWithoutARenderStyle)
{
    RenderSettings settings;
    ExpectJobDefaults(settings);
    EXPECT_EQ(settings.fRenderStyle, nullptr);
}

TEST(RenderSettings, ResetRestoresEveryDefaultButKeepsTheRenderStyle)
{
    // These three are locals that the record only points to, so neither Reset nor its destructor
    // may delete them. Declared before the record, they also outlive it.
    KavoRenderStyle style;
    QV_BaseImage spare;
    RenderMovieWriters writers;
    RenderSettings settings;
    settings.fRenderStyle = &style;
    settings.fSpareImage = &spare;
    settings.fMovieWriters = &writers;
    settings.fEditorDraw = settings.fHalfFrameRate = settings.fNtscSafe = settings.fKeepBackground = true;
    // These are the switches that default to true, so they are turned off here; otherwise Reset
    // could skip them unnoticed.
    settings.fAntialias = settings.fShapeEffects = settings.fLayerEffects = settings.fExtraSmoothImages = false;
    settings.fNoStrokes = settings.fSkipPatches = settings.fNonPremultiplied = true;
    settings.fStartFrame = 3;
    settings.fEndFrame = 9;
    settings.fFrameStep = 2;
    settings.fFirstFrame = 3;
    settings.fOutputPath = "shot.png";
    settings.fFormat = 3;
    settings.fMargin = 64;

    // Reset must null the spare image and writer pointers without freeing what they point to.
    settings.Reset();

    ExpectJobDefaults(settings);
    EXPECT_EQ(settings.fRenderStyle, &style);
}

// The record owns these; a leak here fails the sanitized run.
TEST(RenderSettings, ResetAndTheDestructorFreeWhatTheJobOwns)
{
    RenderSettings settings;
    // Round 0 frees the objects through Reset. Round 1 creates them again and leaves them in the
    // record, so the destructor has to free them.
    for (int round = 0; round < 2; ++round) {
        settings.fAuxGraphics = std::make_unique<XGraphics>();
        settings.fRaster3D = std::make_unique<QV_Raster3D>();
        if (round == 0) {
            settings.Reset();
            EXPECT_EQ(settings.fAuxGraphics, nullptr);
            EXPECT_EQ(settings.fRaster3D, nullptr);
        }
    }
}

// The export dialog keeps the last export's options in a record of its own and copies them out.
TEST(RenderSettings, CopyFromTakesEverySettingAndTheOutputPathByValueButNothingOwned)
{
    KavoRenderStyle style;
    QV_BaseImage spare;
    RenderMovieWriters writers;
    RenderSettings source;
    source.fRenderStyle = &style;
    source.fSpareImage = &spare;
    source.fMovieWriters = &writers;
    source.fAuxGraphics = std::make_unique<XGraphics>();
    source.fRaster3D = std::make_unique<QV_Raster3D>();
    source.fEditorDraw = source.fHalfSize = source.fHalfFrameRate = source.fKeepBackground = true;
    source.fLayerEffects = source.fExtraSmoothImages = source.fAntialias = false;
    source.fStartFrame = 12;
    source.fEndFrame = 48;
    source.fFrameStep = 2;
    source.fFirstFrame = 12;
    source.fOutputPath = "/movies/walk.avi";
    source.fFormat = 5;
    source.fMargin = 16;

    RenderSettings copy;
    // The target starts with a raster of its own, which shows that CopyFrom drops an owned object
    // the target already had instead of keeping it.
    copy.fRaster3D = std::make_unique<QV_Raster3D>();
    copy.CopyFrom(source);
    // The source's path changes after the copy. The copy must still read /movies/walk.avi, so it
    // cannot share the source's text.
    source.fOutputPath = "/elsewhere.mov";

    // Pointers to things the record does not own are copied as addresses, so both records refer to
    // the same objects.
    EXPECT_EQ(copy.fRenderStyle, &style);
    EXPECT_EQ(copy.fSpareImage, &spare);
    EXPECT_EQ(copy.fMovieWriters, &writers);
    EXPECT_TRUE(copy.fEditorDraw && copy.fHalfSize && copy.fHalfFrameRate && copy.fKeepBackground);
    EXPECT_FALSE(copy.fLayerEffects || copy.fExtraSmoothImages || copy.fAntialias);
    EXPECT_EQ(copy.fStartFrame, 12);
    EXPECT_EQ(copy.fEndFrame, 48);
    EXPECT_EQ(copy.fFrameStep, 2);
    EXPECT_EQ(copy.fFirstFrame, 12);
    EXPECT_STREQ(copy.fOutputPath.Buffer(), "/movies/walk.avi");
    EXPECT_EQ(copy.fFormat, 5);
    EXPECT_EQ(copy.fMargin, 16);
    EXPECT_EQ(copy.fAuxGraphics, nullptr) << "each record frees its own";
    EXPECT_EQ(copy.fRaster3D, nullptr);
    // The source keeps its graphics: ownership is neither shared nor moved, so no object is freed
    // twice.
    EXPECT_NE(source.fAuxGraphics, nullptr);
    // Copying a record onto itself must not wipe it: a reset before the copy would turn the start
    // frame 12 into 0.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.fStartFrame, 12);
}

} // namespace
