#include "vantor/vtscene.h"

#include "vantor/vtengine.h"
#include "vantor/vtlight.h"

#include <new>

VTScene* VTScene::mCurrentScene = nullptr;

VTScene::VTScene()
{
    mCurrentScene = this;
}

VTScene::~VTScene()
{
    ClearLights();
    if (mCurrentScene == this)
        mCurrentScene = nullptr;
}

int VTScene::AddLight(VTLight* light)
{
    if (!light || !fLights.Append(light))
        return -1;
    SetChanged(true);
    return 0;
}

void VTScene::ClearLights()
{
    for (int i = 0; i < fLights.GetCount(); ++i)
        delete fLights[i];
    fLights.RemoveAll();
    SetChanged(true);
}

void VTScene::SetChanged(bool on)
{
    if (!on) {
        fFlags &= ~kChanged;
        return;
    }
    fFlags |= kChanged;
    SetNeedsShadowRedraw(true);
}

void VTScene::SetNeedsShadowRedraw(bool on)
{
    if (!on) {
        fFlags &= ~kNeedsShadowRedraw;
        return;
    }
    fFlags |= kNeedsShadowRedraw;
    MarkLightShadowsDirty();
}

void VTScene::MarkLightShadowsDirty()
{
    for (int i = 0; i < fLights.GetCount(); ++i)
        if (fLights[i])
            fLights[i]->SetHWShadowDirty(true);
}

void VTMarkCurrentSceneChanged()
{
    if (VTScene::mCurrentScene)
        VTScene::mCurrentScene->SetChanged(true);
}

VTLight::~VTLight() = default;

VTEngine::VTEngine() = default;

VTEngine::~VTEngine()
{
    delete fScene;
}

int VTEngine::InitScene()
{
    delete fScene;
    fScene = new (std::nothrow) VTScene;
    return fScene ? 0 : -1;
}
