// The hook through which the document model's destructors reach the script module.
#include "lib_kavo/kavoscriptobjects.h"

void (*KavoObjectDestroyedHook)(const void* object, const char* family) = nullptr;
void (*KavoObjectAdoptedHook)(const void* object, const char* family) = nullptr;
