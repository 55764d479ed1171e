// ParticleLayer: rendering. The layer is one render item: every active particle (only the
// reduced set when the settings ask for it) renders its child at the particle's place and time;
// a child that needs an image of its own is composited by its blend mode, then its image is
// cleared for the next particle.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <algorithm>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

bool PixelsOf(const QV_BaseImage& image, QV_PixelBuffer& buffer)
{
    return image.GetPixelBuffer(buffer) == 0 && buffer.pixels && buffer.depth == 32;
}

// Both contexts move together; the auxiliary one is optional.
void PushBoth(XGraphics* graphics, XGraphics* aux, const QV_Matrix& matrix)
{
    graphics->Push();
    graphics->ApplyMatrix(matrix);
    if (aux) {
        aux->Push();
        aux->ApplyMatrix(matrix);
    }
}

void PopBoth(XGraphics* graphics, XGraphics* aux)
{
    graphics->Pop();
    if (aux)
        aux->Pop();
}

} // namespace

void ParticleLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                               const QV_PixelBuffer& scratch, int32_t, RenderSettings* settings)
{
    if (!doc || !graphics || !settings)
        return;
    SyncCurFrame(doc);
    if (doc->Fps() > 0.0f)
        fFps = doc->Fps();
    XGraphics* aux = settings->AuxGraphicsFor(graphics);
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    PushBoth(graphics, aux, placement);
    if (fFreeFloating) {
        QV_Matrix world;
        GetFullTransform(LocalFrame(), world, doc);
        world.Invert();
        PushBoth(graphics, aux, world);
    }

    QV_BaseImage image;
    bool vouched = true;
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    for (int32_t i = 0; i < live; ++i) {
        Particle& particle = fParticles[static_cast<size_t>(i)];
        KavoLayer* child = particle.child;
        if (!particle.active || (settings->fReducedParticles && !particle.inPreview) || !child
            || !child->IsVisible() || child->IsEditOnly() || !child->fVisibility.GetValue(particle.time))
            continue;
        vouched = RenderParticle(doc, graphics, pixels, scratch, particle, image, settings) && vouched;
    }
    // The particles' image is left transparent for the next frame's.
    graphics->fDrawing.KeepSpareImage(image);

    if (fFreeFloating)
        PopBoth(graphics, aux);
    PopBoth(graphics, aux);
    if (vouched)
        graphics->fDrawing.Vouch(this);
}

bool ParticleLayer::RenderParticle(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                                   const QV_PixelBuffer& scratch, Particle& particle, QV_BaseImage& image,
                                   RenderSettings* settings)
{
    KavoLayer* child = particle.child;
    const float angle = FlightAngle(particle);
    PoseChild(particle, angle, particle.time > 1);
    const bool ownImage = child->BeginRender(doc, graphics, target, scratch, &image, settings);
    QV_PixelBuffer childPixels;
    const bool hasImage = ownImage && PixelsOf(image, childPixels);

    QV_Matrix particleMatrix;
    if (fFreeFloating)
        particleMatrix = particle.birthMatrix;
    particleMatrix.Multiply(Placement(particle, angle));
    DrawingState& drawing = graphics->fDrawing;
    if (!hasImage) {
        XGraphics* aux = settings->AuxGraphicsFor(graphics);
        PushBoth(graphics, aux, particleMatrix);
        bool vouched = true;
        const int32_t items = child->CountRenderItems();
        for (int32_t item = 0; item < items; ++item) {
            LentItem lent(drawing, this, child, target);
            child->RenderItem(doc, graphics, target, scratch, item, settings);
            vouched = lent.End() && vouched;
        }
        if (aux && settings->fAuxGraphics.get() == aux)
            aux->Pop();
        graphics->Pop();
        return vouched;
    }

    // A child drawing into its own image has no use for the auxiliary context; its items are
    // tracked there, so only what it drew is read and emptied again.
    QV_Rect written;
    bool wrote = false;
    {
        ChildImageScope scope(drawing, child, childPixels);
        PushBoth(graphics, nullptr, particleMatrix);
        {
            AuxHidden hidden(drawing, true);
            const int32_t items = child->CountRenderItems();
            for (int32_t item = 0; item < items; ++item)
                scope.RunItem([&] { child->RenderItem(doc, graphics, childPixels, scratch, item, settings); });
        }
        graphics->Pop();
        child->EndRender(doc, graphics, target, &image, scratch, settings);
        // EndRender may have replaced the pixels.
        if (!PixelsOf(image, childPixels))
            return true;
        const bool sameSize = childPixels.width == target.width && childPixels.height == target.height;
        wrote = CompositeTrackedChild(drawing, child, childPixels, target, sameSize ? 0 : -settings->fMargin, written);
    }
    if (wrote)
        drawing.fLayerBounds.Add(this, target, written);
    return true;
}
