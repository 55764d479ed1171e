// KavoLayer: gathering the layer's files (its HSV image and its script) into a folder beside a
// saved document.
#include "lib_kavo/layers/kavolayer.h"

#include <cstring>

#include "framework/core/text/localize.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// A name that stays inside the sub-folder it is copied to.
bool UsableFileName(const QV_String& name)
{
    const char* text = name.Buffer();
    return text[0] && std::strcmp(text, ".") != 0 && std::strcmp(text, "..") != 0 && !std::strchr(text, '/')
           && !std::strchr(text, '\\');
}

} // namespace

void KavoLayer::GatherFileInto(const char* folder, const char* subKey, QV_Path& path)
{
    if (path.IsEmpty())
        return;
    const char* sub = Localize(subKey);
    QV_Path target(folder);
    target.AppendComponent(sub);
    target.CreateFolder();
    QV_String name;
    if (document) {
        document->GatherMediaFile(target.Buffer(), path.Buffer(), name);
    } else {
        name = path.FileName();
        if (name.IsEmpty())
            name = path;
    }
    if (!UsableFileName(name))
        return;
    target.AppendComponent(name.Buffer());
    if (!path.CopyTo(target.Buffer()))
        return;
    QV_Path relative(sub);
    relative.AppendChar('/');
    relative.Append(name.Buffer());
    path = relative;
}

void KavoLayer::GatherMedia(const char* folder)
{
    if (!folder || !folder[0])
        return;
    GatherFileInto(folder, "/Layers/KavoLayer/Images=Images", hsvImage);
    GatherFileInto(folder, "/Layers/KavoLayer/Scripts=Scripts", layerScript);
}
