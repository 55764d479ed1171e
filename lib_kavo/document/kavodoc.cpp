// KavoDoc: the top-level layers and the walks over the whole layer tree.
#include "lib_kavo/document/kavodoc.h"

KavoDoc* KavoDoc::WritingDocument = nullptr;

bool KavoDoc::AddLayer(KavoLayer* layer)
{
    return fLayers.AddLayer(layer);
}

bool KavoDoc::IsLayerValid(const KavoLayer* layer) const
{
    return fLayers.IsLayerValid(layer);
}

int32_t KavoDoc::LayerAbsoluteID(const KavoLayer* layer) const
{
    int32_t counter = -1;
    return fLayers.LayerAbsoluteID(layer, counter);
}

KavoLayer* KavoDoc::LayerByAbsoluteID(int32_t number) const
{
    int32_t counter = -1;
    return fLayers.LayerByAbsoluteID(number, counter);
}
