// SwitchLayer: the switch keys, the child they show, the channel table and the lip-sync vocabulary.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <cstring>

#include "framework/core/text/localize.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

// Lowest and highest character code the phoneme table covers.
constexpr int32_t kFirstPhoneme = 33;
// Both ends are included: 33 is '!' and 122 is 'z'.
constexpr int32_t kLastPhoneme = 122;

// Each viseme with the phoneme characters that show it; every other code is "rest".
struct VisemeRow {
    const char* viseme;
    const char* phonemes;
};

// Letter case matters: 'E' shows "E" while 'e' shows "AI". No character stands in two rows, so the
// order of the rows does not affect the result; keep it so when adding one.
const VisemeRow kPhonemeRows[] = {
    {"AI", "ACHI^acei"}, {"E", "Ey"},  {"O", "RWru"}, {"U", "OUo"},   {"L", "DTl"},
    {"FV", "Fv"},        {"MBP", "bmp"}, {"WQ", "w"},  {"etc", "!GJNSZdjknstz"},
};

struct VisemeRank {
    const char* viseme;
    int32_t rank;
};

// "AI", "E" and "WQ" have no entry and so rank 0, the same as an unknown name.
const VisemeRank kRanks[] = {{"rest", 10}, {"U", 9}, {"L", 8}, {"MBP", 7}, {"O", 6}, {"FV", 5}, {"etc", 4}};

} // namespace

int32_t SwitchLayer::LayerType() const
{
    return LT_SWITCH;
}

int32_t SwitchLayer::NumChannels()
{
    return BoneLayer::NumChannels() + 1;
}

void SwitchLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    // Entry 0 is the switch's own, so id 1 here is the bone layer's id 0; NumChannels and Channel
    // must keep the same shift.
    if (id != 0) {
        BoneLayer::GetChannelInfo(id - 1, info);
        return;
    }
    info.Reset();
    info.channelID = 10065;
    if (KavoLayerChannel::LookupIcon)
        info.icon = KavoLayerChannel::LookupIcon("channel_switch");
    info.name.Set(Localize("/Animation/Channels/Switch=Switch Layer"));
    info.displayFlagD = false;
    info.separatorAfter = true;
}

AnimChannel* SwitchLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    if (id == 0)
        return OwnFields().ChannelAt(*this, id, sub);
    return BoneLayer::Channel(id - 1, sub, doc);
}

const QV_String& SwitchLayer::GetValue(int32_t frame)
{
    return fSwitchKeys.GetValue(OffsetFrame(frame, TotalTimingOffset()));
}

void SwitchLayer::SetValue(int32_t frame, const char* childName)
{
    QV_String value;
    // A null name is stored as the empty text, for which ChildShowing gives the last child unless
    // some child's name is empty.
    value.Set(childName ? childName : "");
    fSwitchKeys.SetValue(OffsetFrame(frame, TotalTimingOffset()), value);
    // The new key may change the name at the present frame, so the layer is moved there again to
    // refresh the current key value that drawing and rendering read.
    SetCurFrame(LocalFrame());
}

KavoLayer* SwitchLayer::ChildShowing(const QV_String& name) const
{
    for (KavoLayer* child : fLayers) {
        if (child->name == name)
            return child;
    }
    return fLayers.empty() ? nullptr : fLayers.back();
}

KavoLayer* SwitchLayer::ActiveSwitchChild(int32_t frame)
{
    if (fLayers.empty())
        return nullptr;
    return ChildShowing(GetValue(frame));
}

bool SwitchLayer::ContainsVisemes() const
{
    for (const char* viseme : kVisemes) {
        if (!LayerByName(viseme))
            return false;
    }
    return true;
}

const char* SwitchLayer::PhonemeToViseme(int32_t code)
{
    // The range test also guards the search below: code 0 would match the end of a row's text, and
    // 321 would typically narrow to 65, 'A', and give "AI".
    if (code < kFirstPhoneme || code > kLastPhoneme)
        return "rest";
    for (const VisemeRow& row : kPhonemeRows) {
        if (std::strchr(row.phonemes, static_cast<char>(code)))
            return row.viseme;
    }
    return "rest";
}

int32_t SwitchLayer::RankViseme(const char* name)
{
    if (!name)
        return 0;
    for (const VisemeRank& entry : kRanks) {
        if (std::strcmp(entry.viseme, name) == 0)
            return entry.rank;
    }
    return 0;
}
