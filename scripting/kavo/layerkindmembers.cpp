// The layer kinds' members whose script form differs from the model's.
#include "scripting/kavo/layerkindmembers.h"

#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Adapts layer and tracking-point members to the plain C texts scripts use. Both texture setters
// end in SetTexture, which stores the path, null becoming empty, and frees the decoded picture so
// that it cannot stay in use under a new path.
void SetTexture(QV_Path& path, QV_BaseImage& image, const char* text)
{
    path.Set(text ? text : "");
    image.Free();
}

} // namespace

namespace LayerKindMembers {

const char* FillTexture(MeshLayer* self)
{
    // This points into the layer's own string, so copy the text before changing the path or
    // deleting the layer.
    return self->fFillTexture.Buffer();
}

void SetFillTexture(MeshLayer* self, const char* path)
{
    SetTexture(self->fFillTexture, self->fFillTextureImage, path);
}

const char* LineTexture(MeshLayer* self)
{
    return self->fLineTexture.Buffer();
}

void SetLineTexture(MeshLayer* self, const char* path)
{
    SetTexture(self->fLineTexture, self->fLineTextureImage, path);
}

void SetAudioFile(AudioLayer* self, const char* path)
{
    self->SetAudioFile(path ? path : "", false);
}

const char* AudioFile(AudioLayer* self)
{
    return self->AudioFile().Buffer();
}

const char* AudioText(AudioLayer* self)
{
    return self->AudioText().Buffer();
}

const char* NoteText(NoteLayer* self)
{
    return self->NoteText().Buffer();
}

const char* Name(TrackingPoint* self)
{
    return self->Name().Buffer();
}

} // namespace LayerKindMembers
