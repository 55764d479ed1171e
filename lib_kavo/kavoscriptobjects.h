// What the document model tells the script module when one of its bound objects goes.
#pragma once

// Set by the script module when it opens; null until then. The object is being destroyed and
// family names the base class under which scripts box it ("KavoLayer" for every layer kind), so
// the boxes a script kept of it stop pointing at it. Destructors call it on whatever thread
// destroys the object.
extern void (*KavoObjectDestroyedHook)(const void* object, const char* family);

inline void KavoObjectDestroyed(const void* object, const char* family)
{
    if (KavoObjectDestroyedHook)
        KavoObjectDestroyedHook(object, family);
}

// Set by the script module when it opens; null until then. An owner in the model (a document or
// group taking a layer) took the object over, so a script that made it no longer frees it.
extern void (*KavoObjectAdoptedHook)(const void* object, const char* family);

inline void KavoObjectAdopted(const void* object, const char* family)
{
    if (KavoObjectAdoptedHook)
        KavoObjectAdoptedHook(object, family);
}
