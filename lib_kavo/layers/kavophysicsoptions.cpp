// KavoPhysicsOptions: the defaults of the animated settings.
#include "lib_kavo/layers/kavophysicsoptions.h"

#include "lib_kavo/kavoscriptobjects.h"

// Sets the default channel keys on construction and, on destruction, reports both the record and
// its embedded velocity as gone.
KavoPhysicsOptions::KavoPhysicsOptions()
{
    fMotorSpeed.SetValue(0, 3.14159265f);
    fForceVector.SetValue(0, QV_Vector2(0.0f, 1.0f));
}

KavoPhysicsOptions::~KavoPhysicsOptions()
{
    KavoObjectDestroyed(this, "KavoPhysicsOptions");
    KavoObjectDestroyed(&fInitialVelocity, "QV_Vector2");
}
