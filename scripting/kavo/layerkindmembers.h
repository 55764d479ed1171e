// The members of vector, audio and note layers and of tracking points in the script module KAVO
// whose script form differs from the model's: paths and texts given as script texts, the cached
// texture freed with its path, and the load result of a sound left out.
#pragma once

#include "lib_kavo/forward.h"

namespace LayerKindMembers {

const char* FillTexture(MeshLayer* self);
// The path (nil: empty) and the texture decoded from the old one goes, even for the same path.
void SetFillTexture(MeshLayer* self, const char* path);
const char* LineTexture(MeshLayer* self);
void SetLineTexture(MeshLayer* self, const char* path);

// A missing or unreadable file leaves the layer without sound and reports nothing.
void SetAudioFile(AudioLayer* self, const char* path);
const char* AudioFile(AudioLayer* self);
const char* AudioText(AudioLayer* self);

const char* NoteText(NoteLayer* self);

const char* Name(TrackingPoint* self);

} // namespace LayerKindMembers
