// Start and stop steps of the movie and audio libraries, installed into the framework start-up.
#include "framework/media/mediaservices.h"

#include "framework/core/application/qv_framework.h"
#include "platform/media/platform_audio.h"
#include "platform/media/platform_movielibrary.h"

bool StartMovieLibrary()
{
    return Platform::MovieLibraryReady();
}

bool StartAudioLibrary()
{
    return Platform::AudioInitialize();
}

void StopAudioLibrary()
{
    Platform::AudioTerminate();
}

void InstallMediaServices()
{
    SetFrameworkService(FRAMEWORK_QUICKTIME, StartMovieLibrary, nullptr);
    SetFrameworkService(FRAMEWORK_AUDIO, StartAudioLibrary, StopAudioLibrary);
}
