// ParticleLayer: editing-view drawing. The particles of the reduced set each draw their child
// at the particle's place and time; while a layer inside the particle layer is being edited,
// that child is drawn once, as a group would draw it, instead of the particles.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// Draws the layer in the editing view, steered by a mode that callers and children share through
// the drawMode pointer. Draw brings the layer to the document's frame, applies its transform and
// then takes one of three paths: overlay marks, the one child being edited, or the particles.
// Children are shared between particles, so PoseChild must set a child's frame and placement anew
// before each particle draws it. DrawEditedChild may change the mode, and the change outlives the
// call, which tells the caller that the current layer has been passed.
enum {
    DRAW_CURRENT = 1,
    DRAW_OVERLAY = 2,
    DRAW_ABOVE = 3,
    DRAW_EDITOR_RENDER = 4,
    DRAW_SWF = 5,
    DRAW_ONION_ALL = 8,
    DRAW_ONION_CURRENT = 9
};

// DrawEditedChild leaves these modes as they are instead of switching to DRAW_CURRENT and
// DRAW_ABOVE.
bool IsOnionOrRender(int32_t mode)
{
    return mode == DRAW_EDITOR_RENDER || mode == DRAW_ONION_ALL || mode == DRAW_ONION_CURRENT;
}

// A child's own flags in a drawing mode: render-only children show only in renders and SWF or
// while edited, edit-only ones never there.
bool MayDraw(const KavoLayer* child, int32_t mode, const KavoLayer* currentLayer)
{
    const bool rendering = mode == DRAW_EDITOR_RENDER || mode == DRAW_SWF;
    if (!child->IsVisible())
        return false;
    if (child->IsRenderOnly() && !rendering && child != currentLayer)
        return false;
    return !(child->IsEditOnly() && rendering);
}

} // namespace

void ParticleLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                         KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    // A null currentLayer is allowed: outside overlay mode it leads to the particles.
    if (!doc || !graphics || !drawMode)
        return;
    SyncCurFrame(doc);
    // FPS divides velocities in the simulation, so a document rate of 0 or less leaves the last
    // good one in place.
    if (doc->Fps() > 0.0f)
        fFps = doc->Fps();
    const int32_t entryMode = *drawMode;
    // With the particle layer itself current, its children are not, so they are given the mode for
    // all layers.
    if (*drawMode == DRAW_ONION_CURRENT && currentLayer == this)
        *drawMode = DRAW_ONION_ALL;
    RunLayerScript();
    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);

    // No particle is drawn in overlay mode; the call is only handed down to the current layer or
    // to groups that may hold it.
    if (*drawMode == DRAW_OVERLAY) {
        if (currentLayer == this) {
            if (IsSelectedForEditing(graphics->fDrawing.QualityFlags()))
                DrawSourceOutline(graphics);
        } else {
            for (KavoLayer* child : fLayers) {
                if (child == currentLayer || child->IsGroupType())
                    child->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
            }
        }
    } else if (currentLayer && IsMyChild(currentLayer)) {
        DrawEditedChild(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    } else {
        DrawParticles(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    }

    graphics->Pop();
    // Undoes only the onion switch made above; DRAW_ABOVE set by DrawEditedChild stays for the
    // caller.
    if (*drawMode == DRAW_ONION_ALL)
        *drawMode = entryMode;
}

void ParticleLayer::DrawSourceOutline(XGraphics* graphics)
{
    graphics->SetColor(KavoGlobals::ElemCol);
    const float halfWidth = fSourceShape.x / 2.0f;
    const float halfHeight = fSourceShape.y / 2.0f;
    // A quarter of the ellipse from (-w/2, 0) to (0, h/2), then its mirror images.
    const float handleX = 9.0f * fSourceShape.x / 32.0f;
    // The handles are 9/16 of the half axis, close to the 0.5523 usual for a circle drawn with
    // four cubic curves: a height of 3.2 gives a half height of 1.6 and a handle of 0.9.
    const float handleY = 9.0f * fSourceShape.y / 32.0f;
    const float mirrors[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (const auto& mirror : mirrors) {
        const float sx = mirror[0];
        const float sy = mirror[1];
        graphics->DrawBezier(QV_Vector2(-halfWidth * sx, 0.0f), QV_Vector2(-halfWidth * sx, handleY * sy),
                             QV_Vector2(-handleX * sx, halfHeight * sy), QV_Vector2(0.0f, halfHeight * sy));
    }
    const bool smoothing = graphics->fSmoothing;
    graphics->SetSmoothing(true);
    graphics->SetColor(KavoGlobals::InacCol);
    DrawOriginMarker(graphics, origin.x, origin.y);
    graphics->SetSmoothing(smoothing);
}

void ParticleLayer::DrawEditedChild(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                    int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                                    RenderSettings* settings)
{
    KavoLayer* edited = nullptr;
    for (KavoLayer* child : fLayers) {
        if (child == currentLayer || child->IsMyChild(currentLayer)) {
            edited = child;
            break;
        }
    }
    if (!edited)
        return;
    // The edited child runs on the layer's local frame, not on a particle's time, and drops the
    // placement that PoseChild last left in extraMatrix.
    edited->SetCurFrame(LocalFrame());
    edited->extraMatrix.Identity();
    const bool isCurrent = edited == currentLayer;
    if (isCurrent && !IsOnionOrRender(*drawMode) && !edited->IsGroupType())
        *drawMode = DRAW_CURRENT;
    if (MayDraw(edited, *drawMode, currentLayer))
        edited->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
    // Set even when MayDraw refused the child, since its place in the order has been passed either
    // way.
    if (isCurrent && !IsOnionOrRender(*drawMode))
        *drawMode = DRAW_ABOVE;
}

float ParticleLayer::FlightAngle(const Particle& particle) const
{
    // The angle turns the child's +y axis onto the velocity: (0, 1) gives 0 and (1, 0) gives
    // -pi/2.
    return fOrientParticles ? std::atan2(-particle.vel.x, particle.vel.y) : 0.0f;
}

// The child's origin lands on the particle's position and is the pivot of the turn. The particle
// must have a child; callers check this first.
QV_Matrix ParticleLayer::Placement(const Particle& particle, float angle)
{
    QV_Matrix placement;
    placement.Translate(0.0f, 0.0f, particle.pos.z);
    placement.Translate(particle.pos.x, particle.pos.y, 0.0f);
    placement.Rotate(2, angle);
    const QV_Vector2 childOrigin = particle.child->Origin();
    placement.Translate(-childOrigin.x, -childOrigin.y, 0.0f);
    return placement;
}

// For a bone child at time 5, the child goes to frame 4, takes the particle's saved state, steps
// to frame 5 and has the new state saved. Without the load it would carry on from its own state at
// frame 4, not the particle's.
void ParticleLayer::PoseChild(Particle& particle, float angle, bool loadDynamics)
{
    KavoLayer* child = particle.child;
    BoneLayer* bones = child->IsBoneType() ? dynamic_cast<BoneLayer*>(child) : nullptr;
    if (bones && particle.time > 0) {
        // One frame before, so the bone dynamics step from the particle's own previous state.
        child->SetCurFrame(particle.time - 1);
        if (loadDynamics)
            bones->fSkeleton.LoadDynamicsState(*particle.dynamicsState);
    }
    child->extraMatrix.Identity();
    child->extraMatrix.Translate(particle.pos.x, particle.pos.y, particle.pos.z);
    child->extraMatrix.Rotate(2, angle);
    const QV_Vector2 childOrigin = child->Origin();
    child->extraMatrix.Translate(-childOrigin.x, -childOrigin.y, 0.0f);
    child->SetCurFrame(particle.time);
    if (bones)
        bones->fSkeleton.SaveDynamicsState(*particle.dynamicsState);
}

void ParticleLayer::DrawParticles(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                  int32_t* drawMode, KavoLayer* currentLayer, int32_t* editState,
                                  RenderSettings* settings)
{
    if (fFreeFloating) {
        // Back to world space: each particle stands where the layer was when it was emitted.
        QV_Matrix world;
        GetFullTransform(LocalFrame(), world, doc);
        world.Invert();
        graphics->Push();
        graphics->ApplyMatrix(world);
    }
    const bool showIdle = doc->CurFrame() == 0;
    // The array never shrinks, so slots past fNumParticles may hold leftover particles.
    const int32_t live = std::min(fNumParticles, CountParticleSlots());
    for (int32_t i = 0; i < live; ++i) {
        Particle& particle = fParticles[static_cast<size_t>(i)];
        KavoLayer* child = particle.child;
        if (!child || !MayDraw(child, *drawMode, currentLayer) || !particle.inPreview
            || !(particle.active || showIdle))
            continue;
        const float angle = FlightAngle(particle);
        graphics->Push();
        if (fFreeFloating)
            graphics->ApplyMatrix(particle.birthMatrix);
        graphics->ApplyMatrix(Placement(particle, angle));
        // Visibility is read at the particle's own time, so particles sharing a child can differ;
        // a hidden one is not posed and its saved bone state stays unchanged.
        if (child->fVisibility.GetValue(particle.time)) {
            PoseChild(particle, angle, doc->StartFrame() < particle.time);
            child->Draw(doc, graphics, scratch, drawMode, currentLayer, editState, settings);
        }
        graphics->Pop();
    }
    if (fFreeFloating)
        graphics->Pop();
}
