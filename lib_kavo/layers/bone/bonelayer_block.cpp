// BoneLayer: its block in the document text, the group's with the skeleton inside.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"

namespace {

// The file name is that of the files this format was first written by; read errors name it.
const GroupBlockSites kBoneSites = {"bonelayer.cpp", 50, 62, 63, 64, 65, 66, 67, 75, 81, 84, 85, 89};
constexpr int32_t kSkeletonSite = 106;

} // namespace

void BoneLayer::Save(QV_IoStream& stream)
{
    SaveGroupBlock(stream, "### bone layer values");
}

void BoneLayer::WriteKindValues(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteString("skeleton");
    stream.WriteNewline();
    fSkeleton.Save(stream);
}

bool BoneLayer::ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site)
{
    if (std::strcmp(word, "skeleton") != 0)
        return false;
    site = kSkeletonSite;
    read = fSkeleton.Load(stream);
    return true;
}

bool BoneLayer::Load(QV_IoStream& stream)
{
    fSkeleton.Empty();
    if (!LoadGroupBlock(stream, kBoneSites))
        return false;
    // A bone layer never runs a physics world of its own from a file; physics runs in the group
    // above it.
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    ConvertOldGroupMask(stream);
    return true;
}
