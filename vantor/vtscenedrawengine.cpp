#include "vantor/vtscenedrawengine.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/cqb_offscreen.h"
#include "vantor/vtapptoolinfo.h"

VTSceneDrawEngine::~VTSceneDrawEngine()
{
    MEM_Free(fToonCoords);
    delete fToolInfo;
    delete fOffscreenImage;
    delete fPastedImage;
}

void VTSceneDrawEngine::SetGroupToolInfo(VTAppToolInfo* info)
{
    if (info == fToolInfo)
        return;
    delete fToolInfo;
    fToolInfo = info;
}

bool VTSceneDrawEngine::GroupModeOn() const
{
    return fToolInfo && fToolInfo->GroupModeOn();
}

void VTSceneDrawEngine::DeletePastedImage()
{
    delete fPastedImage;
    fPastedImage = nullptr;
}

int VTSceneDrawEngine::DrawScene(VTScene* scene, float /*matrix*/[4][4])
{
    fScene = scene;
    fCurrentMaterial = nullptr;
    return scene ? 0 : -1;
}
