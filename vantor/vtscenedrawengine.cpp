#include "vantor/vtscenedrawengine.h"

VTSceneDrawEngine::~VTSceneDrawEngine() = default;
