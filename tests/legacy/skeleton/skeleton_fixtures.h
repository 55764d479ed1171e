// Shared by the older skeleton and bone-layer tests: bone records and "cSkeleton" blocks written
// by hand from the older record list, and blocks read back from text.
#pragma once

#include "legacy/skeleton/k_skeleton.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <string>
#include <vector>

namespace test {

// An older bone record's fields as text; channels in the older key-list form.
struct LegacyBoneText {
    std::string name = "B";
    int32_t parent = -1;
    std::string angleControl = "-1 1";
    std::string posControl = "-1 1 1";
    // Only in records of format 9 and later.
    std::string scaleControl = "-1 1";
    std::string length = "1";
    std::string limits = "false -1.2 1.2";
    std::string position = "1 0  0 1 0 0";
    std::string angle = "1 0  0 1 0";
    // Only in records of format 9 and later.
    std::string scale = "1 0  0 1 1";
    std::string lock = "1 0  0 1 false";
    std::string target = "1 0  0 1 0 0";
    std::string lockAngle = "1 0  0 1 0";

    std::string Text(int32_t version = 10, const char* selected = nullptr) const
    {
        const bool scaled = version >= 9;
        std::string text = "\"" + name + "\" " + std::to_string(parent) + " " + angleControl + " " + posControl + " ";
        if (scaled)
            text += scaleControl + " ";
        if (selected)
            text += std::string(selected) + " ";
        text += length + " " + limits + "\n  " + position + "\n  " + angle + "\n  ";
        if (scaled)
            text += scale + "\n  ";
        return text + lock + "\n  " + target + "\n  " + lockAngle + "\n";
    }
};

inline std::string SkeletonBlock(const std::vector<LegacyBoneText>& bones, int32_t version = 10)
{
    std::string text = "cSkeleton\nnum_bones " + std::to_string(bones.size()) + "\n";
    for (const LegacyBoneText& bone : bones)
        text += bone.Text(version);
    return text + "end_cSkeleton\n";
}

// Default bones whose parents are the given indices.
inline std::string BlockWithParents(const std::vector<int32_t>& parents, int32_t version = 10)
{
    std::vector<LegacyBoneText> bones;
    for (int32_t parent : parents) {
        LegacyBoneText bone;
        bone.name = "B" + std::to_string(bones.size());
        bone.parent = parent;
        bones.push_back(bone);
    }
    return SkeletonBlock(bones, version);
}

inline bool LoadSkeleton(kavo_v4::K_Skeleton& skeleton, const std::string& text, int32_t version = 10)
{
    QV_MemStream stream;
    FillStream(stream, text, version);
    return skeleton.Load(stream);
}

inline std::string WrittenSkeleton(kavo_v4::K_Skeleton& skeleton)
{
    return WrittenText([&skeleton](QV_IoStream& stream) { skeleton.Save(stream); });
}

} // namespace test
