// The text block of a channel: its keys and actions between "[" and "]", read and written.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "lib_kavo/forward.h"

// Where each kind's reader reports its failures, by channel type.
struct AnimBlockSites;

// The grammar is the same for every kind; only a key's value differs, and the channel reads
// and writes that through its ReadKeyValue and WriteKeyValue. Failures name the reader's
// source file and a fixed number per failing read, as documents made elsewhere report them.
//
//   [
//       keys <count>
//           <frame> <mode> <val1> <val2> <value>      (one line per key)
//       actions <count>                               (optional)
//           "<name>"
//           <the action's own block, without actions>
//   ]
class AnimChannelBlock {
public:
    // Reads one block into the channel, replacing its keys beyond the first and all its
    // actions. On failure the first error of the stream is kept as its error text, the
    // channel is left with one key, no actions and no active action, and false is returned.
    static bool Read(AnimChannel& channel, QV_IoStream& stream);

    // Writes the block at the stream's indentation and leaves that as it found it. Actions
    // are written only when asked for and one of them lasts at least one frame.
    static void Write(AnimChannel& channel, QV_IoStream& stream, bool withActions);

private:
    static bool ReadBlock(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                          bool isAction);
    static bool ReadKeys(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                         int32_t& failedSite);
    static bool ReadActions(AnimChannel& channel, QV_IoStream& stream, const AnimBlockSites& sites,
                            int32_t& failedSite);
};
