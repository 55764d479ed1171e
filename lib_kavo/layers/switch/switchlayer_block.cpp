// SwitchLayer: its block in the document text, the bone layer's with the switch's values in
// place of the group's ordering values and physics settings.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

// The file name is that of the files this format was first written by; read errors name it.
const GroupBlockSites kSwitchSites = {"switchlayer.cpp", 37, 49, 50, 51, 52, 53, 54, 62, 68, 71, 72, 86};
constexpr int32_t kSourceFileSite = 76;
constexpr int32_t kInterpolationSite = 81;
constexpr int32_t kKeysSite = 82;
constexpr int32_t kSkeletonSite = 103;

void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag)
{
    stream.WriteIndent();
    stream.WriteString(keyword);
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteNewline();
}

} // namespace

void SwitchLayer::Save(QV_IoStream& stream)
{
    SaveGroupBlock(stream, "### switch layer values");
}

void SwitchLayer::WriteGroupValues(QV_IoStream& stream)
{
    WriteFlagLine(stream, "expanded ", fExpanded);
}

void SwitchLayer::WriteKindValues(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteString("switch_data ");
    stream.WritePath(fSourceFile.Buffer());
    stream.WriteNewline();
    WriteFlagLine(stream, "switch_interpolation ", fSwitchInterpolation);
    stream.WriteIndent();
    stream.WriteString("switch_keys");
    stream.WriteNewline();
    fSwitchKeys.Save(stream, true);
    BoneLayer::WriteKindValues(stream);
}

bool SwitchLayer::ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site)
{
    if (std::strcmp(word, "switch_data") == 0) {
        site = kSourceFileSite;
        read = ReadFieldValue(stream, fSourceFile);
        // The file's keys come in now; a "switch_keys" later in the block replaces them.
        if (read)
            LoadSourceFile();
        return true;
    }
    if (std::strcmp(word, "switch_interpolation") == 0) {
        site = kInterpolationSite;
        read = ReadFieldValue(stream, fSwitchInterpolation);
        return true;
    }
    if (std::strcmp(word, "switch_keys") == 0) {
        site = kKeysSite;
        read = fSwitchKeys.Load(stream, true);
        return true;
    }
    if (!BoneLayer::ReadKindKeyword(stream, word, read, site))
        return false;
    site = kSkeletonSite;
    return true;
}

bool SwitchLayer::Load(QV_IoStream& stream)
{
    fSkeleton.Empty();
    // A switch keeps the ordering flag as written and has no old group masks to convert.
    if (!LoadGroupBlock(stream, kSwitchSites, false))
        return false;
    fEnablePhysics.Clear(0);
    fEnablePhysics.SetValue(0, false);
    return true;
}
