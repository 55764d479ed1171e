#include "vantor/vtscene.h"

#include "vantor/vtengine.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"

#include <new>

VTScene* VTScene::mCurrentScene = nullptr;

VTScene::VTScene()
{
    mCurrentScene = this;
}

VTScene::~VTScene()
{
    ReleaseMaterials();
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

int VTScene::AddMaterial(VTMaterial* material)
{
    if (!material || !fMaterials.Append(material))
        return -1;
    material->ListedIn(this);
    return 0;
}

void VTScene::RemoveMaterial(VTMaterial* material)
{
    int first = -1;
    bool again = false;
    for (int i = 0; i < fMaterials.GetCount(); ++i) {
        if (fMaterials[i] != material)
            continue;
        again = first >= 0;
        if (first < 0)
            first = i;
    }
    if (first < 0)
        return;
    fMaterials.RemoveAt(first);
    if (!again)
        material->UnlistedFrom(this);
    SetChanged(true);
}

void VTScene::ClearMaterials()
{
    ReleaseMaterials();
    SetChanged(true);
}

void VTScene::ReleaseMaterials()
{
    for (int i = 0; i < fMaterials.GetCount(); ++i)
        if (fMaterials[i])
            fMaterials[i]->UnlistedFrom(this);
    fMaterials.RemoveAll();
}

void VTScene::ForgetMaterial(VTMaterial* material)
{
    for (int i = fMaterials.GetCount() - 1; i >= 0; --i)
        if (fMaterials[i] == material)
            fMaterials.RemoveAt(i);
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
