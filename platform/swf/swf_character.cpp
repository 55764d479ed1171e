// Serial numbers of definable characters.
#include "platform/swf/swf_character.h"

#include <atomic>

namespace {

std::atomic<uint64_t> gNextSerial { 1 };

} // namespace

SwfCharacter::SwfCharacter()
    : fSerial(gNextSerial++)
{
}
