/*
 * Encodes a text byte by byte up to its terminating zero, with null giving an empty result;
 * multi-byte characters are escaped one byte at a time, so UTF-8 "é" becomes "%C3%A9".
 */
#include "framework/core/text/percentencoding.h"

std::string PercentEncoded(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
        const unsigned char ch = *p;
        const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                           ch == '-' || ch == '.' || ch == '_' || ch == '~';
        if (plain) {
            encoded += static_cast<char>(ch);
        } else {
            encoded += '%';
            // The byte is unsigned, so both indexes stay within 0 to 15.
            encoded += kHex[ch >> 4];
            encoded += kHex[ch & 15];
        }
    }
    return encoded;
}
