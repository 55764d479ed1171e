// The program's log of what the libraries underneath say about themselves.
#pragma once

namespace Platform {

// The audio library and its sound servers (ALSA, JACK), the movie library (FFmpeg) and the
// display library (Wayland) write their own complaints to standard error: on a machine
// without a sound server or a display a plain start would print lines the user can do
// nothing about. Their lines come here instead and are shown only when the environment
// variable VELMO_LOG is "debug": then each goes to standard error as "[source] text".

// Installs the program's handlers in those libraries. Only the first call does anything;
// every place that starts one of the libraries calls it first.
void RouteLibraryLogs();

// One message of a library: split at line feeds, empty lines left out.
void LogLibraryLines(const char* source, const char* text);

// VELMO_LOG asks for the debug log (read at each call, so a test can change it).
bool DebugLogShown();

} // namespace Platform
