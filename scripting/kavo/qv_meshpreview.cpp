// The mesh preview view.
#include "scripting/kavo/qv_meshpreview.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/qv_fontpreview.h"

QV_MeshPreview::QV_MeshPreview(int32_t width, int32_t height)
    : fDoc(std::make_unique<KavoDoc>())
    , fLayer(new MeshLayer)
{
    fDoc->AddLayer(fLayer);
    SetSize(ScriptPreviewExtent(width), ScriptPreviewExtent(height));
}

QV_MeshPreview::~QV_MeshPreview()
{
    ForgetScriptPreview(this);
}

K_Mesh* QV_MeshPreview::Mesh() const
{
    return &fLayer->Mesh();
}
