// AnimChannelBlock: the channel block reader and writer shared by every channel kind.
#include "lib_kavo/channels/animchannelblock.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/animchannelfactory.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

// Frames that do not ascend strictly fail at the key frame's site: every evaluation relies on
// the order. An actions section inside an action's block fails at the action count's site:
// actions never nest in the text, and reading nested sections would let a crafted file
// recurse without bound. Only the 3D vector reader skips words it does not know.
struct AnimBlockSites {
    int32_t channelType;
    const char* sourceFile;
    int32_t word;
    int32_t keyCount;
    int32_t keyFrame;
    int32_t keyMode;
    int32_t keyVal1;
    int32_t keyVal2;
    int32_t keyValue;
    int32_t actionCount;
    int32_t actionName;
    int32_t actionBlock;
    bool skipUnknownWords;
};

namespace {

const AnimBlockSites kSites[] = {
    {CHANNEL_VAL, "animval", 44, 52, 65, 66, 67, 68, 69, 83, 88, 89, false},
    {CHANNEL_VEC2, "animvec2", 42, 50, 63, 64, 65, 66, 67, 81, 86, 87, false},
    {CHANNEL_COLOR, "animcolor", 43, 51, 64, 65, 66, 67, 68, 82, 87, 88, false},
    {CHANNEL_BOOL, "animbool", 42, 50, 63, 64, 65, 66, 67, 81, 86, 87, false},
    {CHANNEL_STRING, "animstring", 42, 50, 63, 64, 65, 66, 67, 81, 86, 87, false},
    {CHANNEL_VEC3, "animvec3", 42, 50, 63, 64, 65, 66, 67, 81, 86, 87, true},
};

const AnimBlockSites& SitesFor(int32_t channelType)
{
    for (const AnimBlockSites& sites : kSites) {
        if (sites.channelType == channelType)
            return sites;
    }
    return kSites[0];
}

// A broken key count must not allocate before the keys are really there: beyond this many the
// arrays grow by doubling as key lines arrive, up to exactly the count.
constexpr int32_t kKeysAllocatedAhead = 4096;

// The first document version whose cycle keys count their frames as written.
constexpr int32_t kExactCycleVersion = 16;

constexpr int32_t kNoSite = -1;

} // namespace

bool AnimChannelBlock::Read(AnimChannel& channel, QV_IoStream& stream)
{
    return ReadBlock(channel, stream, SitesFor(channel.ChannelType()), false);
}

bool AnimChannelBlock::ReadBlock(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                                 bool isAction)
{
    channel.fNumKeys = 1;
    channel.ClearActions();
    KavoBlockReader words(stream, KavoBlockReader::Comments::kNone);
    int32_t failedSite = kNoSite;
    for (;;) {
        KavoBlockReader::Next next = words.NextKeyword();
        if (next == KavoBlockReader::Next::kNoWord) {
            failedSite = sites.word;
            break;
        }
        if (next == KavoBlockReader::Next::kBlockEnd) {
            channel.CopyFirstValueToActions();
            channel.SetCurFrame(channel.fCurFrame);
            return true;
        }
        if (words.Is("keys")) {
            if (!ReadKeys(channel, stream, sites, failedSite))
                break;
        } else if (words.Is("actions")) {
            if (isAction) {
                failedSite = sites.actionCount;
                break;
            }
            if (!ReadActions(channel, stream, sites, failedSite))
                break;
        } else if (!sites.skipUnknownWords) {
            KavoRecordIO::StoreUnknownKeyword(stream, words.Keyword());
            break;
        }
    }
    if (failedSite != kNoSite)
        KavoRecordIO::StoreReadError(stream, sites.sourceFile, failedSite);
    // Whatever was read is dropped with the actions, so nothing made for this block outlives it.
    channel.fNumKeys = 1;
    channel.ClearActions();
    return false;
}

bool AnimChannelBlock::ReadKeys(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                                int32_t& failedSite)
{
    int32_t count = 0;
    if (!KavoRecordIO::ReadCount(stream, count)) {
        failedSite = sites.keyCount;
        return false;
    }
    if (count > channel.fMaxKeys)
        channel.ResizeKeyStorage(std::min(count, kKeysAllocatedAhead));
    bool oldCycles = stream.Version() < kExactCycleVersion;
    for (int32_t i = 0; i < count; ++i) {
        if (i >= channel.fMaxKeys)
            channel.ResizeKeyStorage(static_cast<int32_t>(std::min<int64_t>(count, int64_t{channel.fMaxKeys} * 2)));
        if (!stream.ReadInt(channel.fKeyWhen[i])) {
            failedSite = sites.keyFrame;
            return false;
        }
        if (i > 0 && channel.fKeyWhen[i] <= channel.fKeyWhen[i - 1]) {
            failedSite = sites.keyFrame;
            return false;
        }
        InterpSetting& setting = channel.fInterp[i];
        if (!stream.ReadInt(setting.interpMode)) {
            failedSite = sites.keyMode;
            return false;
        }
        if (!stream.ReadFloat(setting.val1)) {
            failedSite = sites.keyVal1;
            return false;
        }
        if (!stream.ReadFloat(setting.val2)) {
            failedSite = sites.keyVal2;
            return false;
        }
        if (!channel.ReadKeyValue(stream, i)) {
            failedSite = sites.keyValue;
            return false;
        }
        if (oldCycles && setting.interpMode == INTERP_CYCLE) {
            if (setting.val2 > -0.000001f)
                setting.val2 += 1.0f;
            else
                setting.val1 -= 1.0f;
        }
    }
    channel.fNumKeys = count;
    return true;
}

bool AnimChannelBlock::ReadActions(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                                   int32_t& failedSite)
{
    int32_t count = 0;
    if (!KavoRecordIO::ReadCount(stream, count)) {
        failedSite = sites.actionCount;
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        AnimChannel* action = NewChannel(channel.ChannelType());
        if (!action) {
            failedSite = sites.actionBlock;
            return false;
        }
        // Listed at once, so that a failure below destroys it with the other actions.
        channel.fActions.Add(action);
        QV_String name;
        if (!stream.ReadString(name)) {
            failedSite = sites.actionName;
            return false;
        }
        action->SetName(name.Buffer());
        if (!ReadBlock(*action, stream, sites, true)) {
            failedSite = sites.actionBlock;
            return false;
        }
    }
    return true;
}

void AnimChannelBlock::Write(AnimChannel& channel, QV_IoStream& stream, bool withActions)
{
    channel.CopyFirstValueToActions();
    bool anyActionPlays = false;
    for (int32_t i = 0; i < channel.CountActions(); ++i)
        anyActionPlays = anyActionPlays || channel.ActionAt(i)->Duration() >= 1;

    stream.WriteIndent();
    stream.WriteString("[");
    stream.WriteNewline();
    stream.IncreaseIndent();
    stream.WriteIndent();
    stream.WriteString("keys ");
    stream.WriteInt(channel.fNumKeys);
    stream.WriteNewline();
    stream.IncreaseIndent();
    for (int32_t i = 0; i < channel.fNumKeys; ++i) {
        const InterpSetting& setting = channel.fInterp[i];
        stream.WriteIndent();
        stream.WriteInt(channel.fKeyWhen[i]);
        stream.WriteSpace();
        stream.WriteInt(setting.interpMode);
        stream.WriteSpace();
        stream.WriteFloat(setting.val1);
        stream.WriteSpace();
        stream.WriteFloat(setting.val2);
        stream.WriteSpace();
        channel.WriteKeyValue(stream, i);
        stream.WriteNewline();
    }
    stream.DecreaseIndent();
    if (withActions && anyActionPlays) {
        stream.WriteIndent();
        stream.WriteString("actions ");
        stream.WriteInt(channel.CountActions());
        stream.WriteNewline();
        stream.IncreaseIndent();
        for (int32_t i = 0; i < channel.CountActions(); ++i) {
            AnimChannel* action = channel.ActionAt(i);
            stream.WriteIndent();
            // A '"' in the name is written as an apostrophe, so the block still reads back.
            stream.WriteQuoted(action->Name().Buffer());
            stream.WriteNewline();
            action->Save(stream, false);
        }
        stream.DecreaseIndent();
    }
    stream.DecreaseIndent();
    stream.WriteIndent();
    stream.WriteString("]");
    stream.WriteNewline();
}
