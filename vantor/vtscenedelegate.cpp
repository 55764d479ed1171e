/*
 * Defines the host delegate's virtual destructor, which has nothing to release.
 */
#include "vantor/vtscenedelegate.h"

VTSceneDelegate::~VTSceneDelegate() = default;
