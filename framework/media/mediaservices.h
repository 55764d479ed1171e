// The framework's start-up steps for the movie library and the audio library.
#pragma once

// The movie library is ready when it reads and writes AVI and QuickTime movies.
bool StartMovieLibrary();
// The audio library is counted: every successful start needs one stop.
bool StartAudioLibrary();
void StopAudioLibrary();

// Installs the two as the framework's QuickTime and audio steps; call before StartFramework.
void InstallMediaServices();
