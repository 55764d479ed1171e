// Whether the movie library can read and write the movie kinds the framework offers.
#pragma once

namespace Platform {

// True when the AVI and QuickTime containers and the codecs the writers default to are all
// present in the movie library. Also quietens the library's own logging to fatal errors:
// the framework reports failures through its results.
bool MovieLibraryReady();

} // namespace Platform
