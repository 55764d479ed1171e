// A group whose children are emitted as particles.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/layers/group/grouplayer.h"

// One particle of a particle layer. A new one is idle, outside the reduced set, with every number
// zero and no child; an interval of 0 marks a particle array that was never initialised.
struct Particle {
    Particle() : dynamicsState(std::make_unique<QV_MemStream>()) {}

    // Layer units; pos z never changes after emission.
    QV_Vector3 startPos = QV_Vector3(0.0f, 0.0f, 0.0f);
    QV_Vector3 pos = QV_Vector3(0.0f, 0.0f, 0.0f);
    // Units per second.
    QV_Vector2 startVel = QV_Vector2(0.0f, 0.0f);
    QV_Vector2 vel = QV_Vector2(0.0f, 0.0f);
    // An idle particle may be emitted only at frames that are multiples of it.
    int32_t interval = 0;
    // Frames since emission, 1 in the frame of emission.
    int32_t age = 0;
    // The frame at which the child is shown.
    int32_t time = 0;
    // Fixed number, the seed of the particle's draws; it travels with the record when sorted.
    int32_t index = 0;
    bool active = false;
    bool inPreview = false;
    // The layer's full transform at the frame of emission.
    QV_Matrix birthMatrix;
    // One of the layer's children; not owned.
    KavoLayer* child = nullptr;
    // The bone-dynamics state of the particle's copy of a bone or switch child; owned.
    std::unique_ptr<QV_MemStream> dynamicsState;
};

// Emits a fixed number of particles from an elliptical source and shows one of its children,
// picked per particle, at each living particle, turned along its flight when asked and played
// at the particle's own time.
//
// The simulation is explicit and per frame: forwards, particles are emitted, aged and moved one
// frame at a time (a jump forwards plays every frame between); backwards the steps are undone.
// Every draw comes from the reproduced C-library generator (one sequence per thread), reseeded
// from the particle's number, the seed and the frame, so a frame shows the same particles however
// it was reached and on whichever thread.
class ParticleLayer : public GroupLayer {
public:
    // A file holding more particles, or a longer lifetime, is refused: no real document comes
    // near them, and the particles' memory and the start-full work (lifetime x particles steps
    // at frame 0) grow with them.
    static constexpr int32_t kMostParticles = 10000;
    static constexpr int32_t kLongestLifetime = 3000;
    // Frames past this one (over eleven hours at 24 frames per second) are left alone, as
    // frames before 0 are: reaching one would play every frame before it, and a timing offset
    // read from a file could ask for billions.
    static constexpr int32_t kLastFrame = 1000000;

    // The fields at their defaults, a seed from the processor clock, then the particles
    // simulated at the present frame.
    ParticleLayer();
    ~ParticleLayer() override;

    int32_t LayerType() const override;
    // The particle values, then the children. A word no reader knows is reported and reading
    // goes on; a child that fails is deleted and reading stops.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own fields, read and written after the generic ones (KavoLayer::Fields); its
    // channel entry comes before the group's.
    static const KavoFieldTable<ParticleLayer>& OwnFields();
    void SetCurFrame(int32_t frame) override;
    // The particles of the reduced set, each showing its child; with the current layer inside
    // the particle layer, that child alone, so that it can be edited.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    // The whole layer is one item.
    int32_t CountRenderItems() override;
    // Every active particle's child, composited by the child's blend mode.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;
    // The children's durations do not count.
    int32_t AnimDuration() override;
    // The activation channel leads; the group's channels follow, shifted by one.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // No particle keeps showing a layer that is no longer a child.
    void RemoveLayer(KavoLayer* layer, bool refresh = true) override;

    // The preview number is cut to the number; the array grows (discarding the old particles)
    // when it is too short. A negative number counts as 0 and a number above kMostParticles as
    // that. Nothing is simulated until FinalizeSettings.
    void SetNumParticles(int32_t number, int32_t previewNumber);
    int32_t GetNumParticles() const { return fNumParticles; }
    int32_t GetPreviewParticles() const { return fPreviewParticles; }
    // Brings the array in line with the settings and simulates afresh from frame 0 to the
    // present frame.
    void FinalizeSettings();
    // Stores the seed and simulates afresh.
    void SetRandomSeed(int32_t seed);
    int32_t CountParticleSlots() const { return static_cast<int32_t>(fParticles.size()); }
    // Slot i of the array (drawing order), null outside it.
    const Particle* ParticleAt(int32_t i) const;

    int32_t fNumParticles = 100;
    // Never more than fNumParticles once settled.
    int32_t fPreviewParticles = 20;
    // Grows to fNumParticles, never shrinks.
    int32_t fParticleCapacity = 100;
    // Owned; slot i starts with index i.
    std::vector<Particle> fParticles;
    // From the document on every frame change and draw.
    float fFps = 24.0f;
    // While the block is read frame changes do nothing.
    bool fReading = false;
    // 0 or less: particles never die.
    int32_t fLifetime = 24;
    int32_t fSeed = 0;
    bool fOrientParticles = true;
    bool fFreeFloating = true;
    bool fEvenlySpaced = false;
    bool fRandomStart = false;
    // Full width and height of the emitting ellipse, depth of the emitting slab.
    QV_Vector3 fSourceShape = QV_Vector3(0.1f, 0.1f, 0.0f);
    float fStartDir = 1.5707964f;
    float fStartSpread = 0.17453294f;
    float fVelocity = 2.0f;
    float fVelocitySpread = 0.5f;
    // Per second; applied when above 1e-6.
    float fDamping = 0.0f;
    float fAccelAngle = 4.712389f;
    float fAccelRate = 4.0f;
    bool fStartFull = true;
    // Emission on or off over time; one key at frame 0 with true.
    AnimBool fParticleActivation;

private:
    // The transforms a frame's emissions use: the layer's full transform at the frame (B), at
    // the frame before (P) and B's inverse (G).
    struct FrameTransforms {
        QV_Matrix now;
        QV_Matrix before;
        QV_Matrix inverse;
    };

    // A new array of count default particles numbered from 0.
    void ReplaceParticles(int32_t count);
    // SetCurFrame at layer frame 0, then back at the frame the layer was at.
    void Resimulate();
    // Deletes every child, last first, so that no particle keeps pointing at one.
    void DeleteAllChildren();
    // The child a particle shows, drawn from the sequence; null without children.
    KavoLayer* DrawChild();
    // The full transform at local frame, and the one before unless the absolute frame is 0 or less.
    FrameTransforms TransformsAt(int32_t localFrame, int32_t absoluteFrame);
    bool EmissionOn(int32_t absoluteFrame);
    // The velocity change of one frame.
    QV_Vector2 FrameAcceleration() const;

    // The simulation steps, in particlelayer_simulation.cpp. MoveParticles brings the particles
    // from curFrame to the absolute frame now; false when calls of its own did all of it.
    bool MoveParticles(int32_t frame, int32_t now, int32_t offset);
    void Initialise(const QV_Matrix& birth);
    void SpreadReducedSet();
    void StartFull();
    void Emit(Particle& particle, int32_t frame, const FrameTransforms& transforms);
    void DrawPositionAndVelocity(Particle& particle);
    void Step(Particle& particle, int32_t frame, bool emissionOn, const FrameTransforms& transforms);
    void StepBack(Particle& particle, int32_t frame, int32_t timingOffset);
    void Replay(Particle& particle, int32_t fromFrame, int32_t toFrame, int32_t timingOffset);
    void Move(Particle& particle, bool damp) const;
    // The start time of a particle that becomes active at the frame without being emitted.
    int32_t ActivationTime(const Particle& particle, int32_t frame, int32_t plainTime) const;
    void DepthOrder(int32_t localFrame);

    // Drawing and rendering, in particlelayer_draw.cpp and particlelayer_render.cpp.
    void DrawSourceOutline(XGraphics* graphics);
    void DrawEditedChild(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                         KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    void DrawParticles(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                       KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    // Brings the particle's child to the particle's time, with its placement in extraMatrix and,
    // for bone kinds, the particle's own bone dynamics (loaded first when loadDynamics is set).
    void PoseChild(Particle& particle, float angle, bool loadDynamics);
    float FlightAngle(const Particle& particle) const;
    // The placement of a particle's child: pos, the flight angle, minus the child's origin.
    static QV_Matrix Placement(const Particle& particle, float angle);
    // True when the layer can vouch for what the particle wrote into target.
    bool RenderParticle(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target, const QV_PixelBuffer& scratch,
                        Particle& particle, QV_BaseImage& image, RenderSettings* settings);

    // Block reading, in particlelayer_block.cpp.
    bool ReadBlock(QV_IoStream& stream);
    bool ReadChild(QV_IoStream& stream);
};
