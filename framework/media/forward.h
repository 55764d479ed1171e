// Forward declarations of the sound and audio classes, for headers that only pass them along.
// The movie file classes have their own list in moviefiles/forward.h.
#pragma once

struct AudioVoice;
class QV_AudioPlayer;
class QV_AudioRecorder;
class QV_SoundFile;
