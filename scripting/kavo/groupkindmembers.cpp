// The image, group, switch, particle and 3D layers' members whose script form differs from the
// model's.
#include "scripting/kavo/groupkindmembers.h"

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace GroupKindMembers {

void SetSourceImage(ImageLayer* self, const char* path)
{
    // The null test lets a script pass nil to clear the image: the model's call gets a zero-length
    // text, not a null pointer.
    self->SetSourceImage(path ? path : "");
}

const char* SourceImage(ImageLayer* self)
{
    // Nothing is copied here. The result is the pointer that Buffer() gives, so use it at once and
    // don't keep it past a change to the layer.
    return self->SourceImage().Buffer();
}

void ImageToLayer(ImageLayer* self, const QV_Vector2& point, QV_Vector2* out)
{
    if (out)
        self->ImageToLayer(point, *out);
}

void LayerToImage(ImageLayer* self, const QV_Vector2& point, QV_Vector2* out)
{
    if (out)
        self->LayerToImage(point, *out);
}

bool HasToonEffect(ImageLayer* self, ScriptInt& minEdge, ScriptInt& maxEdge, ScriptInt& gray, ScriptInt& black,
                   ScriptInt& saturation, ScriptInt& lightness, ScriptInt& quantize)
{
    // The model writes int32_t values and scripts take ScriptInt, so the call fills local
    // variables that are converted afterwards. They start at false and 0, which is what the script
    // gets for anything the model leaves unwritten.
    bool on = false;
    int32_t values[7] = {};
    self->HasToonEffect(on, values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    // The order must match that of the values passed above: values[3] was filled as black, so
    // outs[3] must point to black.
    ScriptInt* outs[7] = { &minEdge, &maxEdge, &gray, &black, &saturation, &lightness, &quantize };
    // All seven numbers are handed back even when the effect is off, so whatever the script passed
    // in is overwritten either way.
    for (int i = 0; i < 7; ++i)
        *outs[i] = ScriptInt(values[i]);
    return on;
}

const char* GetValue(SwitchLayer* self, int32_t frame)
{
    return self->GetValue(frame).Buffer();
}

const char* PhonemeToViseme(SwitchLayer*, int32_t phoneme)
{
    // The mask drops the upper bits before the sign is applied: 353 (0x161) becomes 0x61, or 97,
    // while 233 (0xE9) becomes -23. The layer itself plays no part, as the lookup is static.
    return SwitchLayer::PhonemeToViseme(static_cast<int8_t>(static_cast<uint32_t>(phoneme) & 0xFFu));
}

int32_t RankViseme(SwitchLayer*, const char* name)
{
    return SwitchLayer::RankViseme(name);
}

void SetSourceFile(SwitchLayer* self, const char* path)
{
    self->SetSourceFile(path);
}

void GetNumParticles(ParticleLayer* self, ScriptInt& count, ScriptInt& preview)
{
    // Both numbers are pure outputs, converted from the model's own counts. The script's values
    // are replaced without being read.
    count = ScriptInt(self->GetNumParticles());
    preview = ScriptInt(self->GetPreviewParticles());
}

void SetLifetime(ParticleLayer* self, int32_t frames)
{
    // A plain store: the value is neither clamped here nor announced to the layer. The other
    // particle setters below work the same way.
    self->fLifetime = frames;
}

int32_t Lifetime(ParticleLayer* self)
{
    return self->fLifetime;
}

void SetOrientation(ParticleLayer* self, bool on)
{
    self->fOrientParticles = on;
}

bool Orientation(ParticleLayer* self)
{
    return self->fOrientParticles;
}

void SetFreeFloating(ParticleLayer* self, bool on)
{
    self->fFreeFloating = on;
}

bool FreeFloating(ParticleLayer* self)
{
    return self->fFreeFloating;
}

void SetEvenlySpaced(ParticleLayer* self, bool on)
{
    self->fEvenlySpaced = on;
}

bool EvenlySpaced(ParticleLayer* self)
{
    return self->fEvenlySpaced;
}

void SetRandomStartTime(ParticleLayer* self, bool on)
{
    self->fRandomStart = on;
}

bool RandomStartTime(ParticleLayer* self)
{
    return self->fRandomStart;
}

void SetSourceDimensions(ParticleLayer* self, const QV_Vector3& size)
{
    self->fSourceShape = size;
}

QV_Vector3 SourceDimensions(ParticleLayer* self)
{
    // The script gets a copy. Changing its components leaves the layer as it was until the vector
    // goes back through SetSourceDimensions.
    return self->fSourceShape;
}

void SetDirection(ParticleLayer* self, float direction, float spread)
{
    // Both values are replaced together. To change only the spread, read the pair with
    // GetDirection first and pass the old direction back.
    self->fStartDir = direction;
    self->fStartSpread = spread;
}

void GetDirection(ParticleLayer* self, float& direction, float& spread)
{
    direction = self->fStartDir;
    spread = self->fStartSpread;
}

void SetVelocity(ParticleLayer* self, float velocity, float spread)
{
    self->fVelocity = velocity;
    self->fVelocitySpread = spread;
}

void GetVelocity(ParticleLayer* self, float& velocity, float& spread)
{
    velocity = self->fVelocity;
    spread = self->fVelocitySpread;
}

void SetDamping(ParticleLayer* self, float damping)
{
    self->fDamping = damping;
}

float Damping(ParticleLayer* self)
{
    return self->fDamping;
}

void SetAcceleration(ParticleLayer* self, float angle, float rate)
{
    // Angle and rate are kept as two separate numbers, not as a vector, so a rate of 0 does not
    // lose the angle.
    self->fAccelAngle = angle;
    self->fAccelRate = rate;
}

void GetAcceleration(ParticleLayer* self, float& angle, float& rate)
{
    angle = self->fAccelAngle;
    rate = self->fAccelRate;
}

void SetFullSpeedStart(ParticleLayer* self, bool on)
{
    self->fStartFull = on;
}

bool FullSpeedStart(ParticleLayer* self)
{
    return self->fStartFull;
}

AnimBool& RunningTrack(ParticleLayer* self)
{
    // This is a reference to the layer's own track, not a copy: edits made through it change the
    // layer, and it must not be used after the layer is gone.
    return self->fParticleActivation;
}

const char* SourceMesh(Mesh3DLayer* self)
{
    return self->SourceMesh().Buffer();
}

} // namespace GroupKindMembers
