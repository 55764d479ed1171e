// KavoLayer: gathering the layer's files (its HSV image and its script) into a folder beside a
// saved document.
#include "lib_kavo/layers/kavolayer.h"

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/document/kavodoc.h"

void KavoLayer::GatherFileInto(const char* folder, const char* subKey, QV_Path& path)
{
    KavoDoc::GatherFileInto(document, QV_Path(folder), subKey, path);
}

void KavoLayer::GatherMedia(const char* folder)
{
    if (!folder || !folder[0])
        return;
    GatherFileInto(folder, "/Layers/KavoLayer/Images=Images", hsvImage);
    GatherFileInto(folder, "/Layers/KavoLayer/Scripts=Scripts", layerScript);
}
