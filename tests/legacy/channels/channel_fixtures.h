// Shared by the older-channel tests: channels of every kind by type number, key lists read from
// text, and the block a channel writes.
#pragma once

#include "framework/core/streams/qv_memstream.h"
#include "legacy/channels/animbool.h"
#include "legacy/channels/animcolor.h"
#include "legacy/channels/animstring.h"
#include "legacy/channels/animval.h"
#include "legacy/channels/animvec2.h"
#include "legacy/channels/animvec3.h"
#include "lib_kavo/channels/animchannel.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A new channel of the kind with that current channel type number; null for any other number.
inline std::unique_ptr<kavo_v4::AnimChannel> NewLegacyChannel(int32_t type)
{
    switch (type) {
    case CHANNEL_VAL:
        return std::make_unique<kavo_v4::AnimVal>();
    case CHANNEL_VEC2:
        return std::make_unique<kavo_v4::AnimVec2>();
    case CHANNEL_COLOR:
        return std::make_unique<kavo_v4::AnimColor>();
    case CHANNEL_BOOL:
        return std::make_unique<kavo_v4::AnimBool>();
    case CHANNEL_STRING:
        return std::make_unique<kavo_v4::AnimString>();
    case CHANNEL_VEC3:
        return std::make_unique<kavo_v4::AnimVec3>();
    }
    return nullptr;
}

const int32_t kLegacyChannelTypes[] = {CHANNEL_VAL, CHANNEL_VEC2, CHANNEL_COLOR, CHANNEL_BOOL, CHANNEL_STRING,
                                       CHANNEL_VEC3};

// Reads the key list from a memory stream holding the text.
inline bool LoadList(kavo_v4::AnimChannel& channel, const std::string& list)
{
    QV_MemStream stream;
    FillStream(stream, list, 10);
    return channel.Load(stream);
}

// What the channel's Save writes into a fresh memory stream.
inline std::string SavedBlock(kavo_v4::AnimChannel& channel)
{
    return WrittenText([&channel](QV_IoStream& stream) { channel.Save(stream); });
}

// The words of a written record, a quoted text as one word, so that records laid out on lines
// of their own compare with records on one line.
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
        }
        size_t end = text[i] == '"' ? text.find('"', i + 1) : text.find_first_of(" \t\r\n", i);
        end = end == std::string::npos ? text.size() : end + (text[i] == '"' ? 1 : 0);
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

} // namespace test
