// The one place the program's window hooks are kept.
#include "library/librarywindowhooks.h"

#include <atomic>

namespace {

// Set before the servers start, read by their threads.
std::atomic<LibraryWindowHooks*> gHooks { nullptr };

} // namespace

void SetLibraryWindowHooks(LibraryWindowHooks* hooks)
{
    gHooks.store(hooks);
}

LibraryWindowHooks* TheLibraryWindowHooks()
{
    return gHooks.load();
}
