// Base64 coding, four characters for every three bytes.
#include "framework/core/text/base64.h"

#include <cstdint>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, whose order these offsets must match. '=' gives -1 like any foreign
// character; the decoder treats padding itself.
int DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string EncodeBase64(const std::string& bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Going through uint8_t keeps bytes above 127 from sign-extending over the rest of the
        // group.
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (left > 1)
            group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (left > 2)
            group |= uint8_t(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // Missing bytes count as zero bits and show as '='. The single byte "M" (0x4D) splits into
        // 19 and 16, giving "TQ==".
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

bool DecodeBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    // Empty text passes this check and decodes to no bytes with true.
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int value = DigitValue(c);
            // Padding only at the very end, and only in the last two places.
            if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++padding;
                // A zero digit still shifts the group, so the real bytes stay in their places.
                value = 0;
            } else if (value < 0 || padding > 0) {
                bytes.clear();
                return false;
            }
            group = (group << 6) | uint32_t(value);
        }
        bytes += char((group >> 16) & 0xFF);
        // Each '=' drops one byte from the end: "TQ==" has two and yields only "M".
        if (padding < 2)
            bytes += char((group >> 8) & 0xFF);
        if (padding < 1)
            bytes += char(group & 0xFF);
    }
    return true;
}
