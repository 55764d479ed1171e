// The members of image, group, switch, particle and 3D layers in the script module KAVO whose
// script form differs from the model's: paths and texts given as script texts, in/out numbers
// whose input is not read, and the particle settings the model keeps as plain fields.
#pragma once

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"
#include "scripting/modules/scriptnumber.h"

struct GorveActorGroup;

namespace GroupKindMembers {

// The load result is left out; nil is the empty path.
void SetSourceImage(ImageLayer* self, const char* path);
const char* SourceImage(ImageLayer* self);
// A nil out vector is left alone.
void ImageToLayer(ImageLayer* self, const QV_Vector2& point, QV_Vector2* out);
void LayerToImage(ImageLayer* self, const QV_Vector2& point, QV_Vector2* out);
bool HasToonEffect(ImageLayer* self, ScriptInt& minEdge, ScriptInt& maxEdge, ScriptInt& gray, ScriptInt& black,
                   ScriptInt& saturation, ScriptInt& lightness, ScriptInt& quantize);

const char* GetValue(SwitchLayer* self, int32_t frame);
// Only the low 8 bits count, read as a signed character code.
const char* PhonemeToViseme(SwitchLayer* self, int32_t phoneme);
int32_t RankViseme(SwitchLayer* self, const char* name);
void SetSourceFile(SwitchLayer* self, const char* path);

void GetNumParticles(ParticleLayer* self, ScriptInt& count, ScriptInt& preview);
void SetLifetime(ParticleLayer* self, int32_t frames);
int32_t Lifetime(ParticleLayer* self);
void SetOrientation(ParticleLayer* self, bool on);
bool Orientation(ParticleLayer* self);
void SetFreeFloating(ParticleLayer* self, bool on);
bool FreeFloating(ParticleLayer* self);
void SetEvenlySpaced(ParticleLayer* self, bool on);
bool EvenlySpaced(ParticleLayer* self);
void SetRandomStartTime(ParticleLayer* self, bool on);
bool RandomStartTime(ParticleLayer* self);
void SetSourceDimensions(ParticleLayer* self, const QV_Vector3& size);
QV_Vector3 SourceDimensions(ParticleLayer* self);
void SetDirection(ParticleLayer* self, float direction, float spread);
void GetDirection(ParticleLayer* self, float& direction, float& spread);
void SetVelocity(ParticleLayer* self, float velocity, float spread);
void GetVelocity(ParticleLayer* self, float& velocity, float& spread);
void SetDamping(ParticleLayer* self, float damping);
float Damping(ParticleLayer* self);
void SetAcceleration(ParticleLayer* self, float angle, float rate);
void GetAcceleration(ParticleLayer* self, float& angle, float& rate);
void SetFullSpeedStart(ParticleLayer* self, bool on);
bool FullSpeedStart(ParticleLayer* self);
AnimBool& RunningTrack(ParticleLayer* self);

const char* SourceMesh(Mesh3DLayer* self);

} // namespace GroupKindMembers
