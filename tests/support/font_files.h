// Shared by the font tests: font collection files made from whole font files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Builds a font collection in memory from complete font files, reading and writing big-endian
// 32-bit fields in byte strings. The layout is the header, then the patched directories, then the
// untouched font files, so both helpers need four bytes present at the given position.
inline uint32_t ReadBig32(const std::string& data, size_t at)
{
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint8_t(data[at + 3]);
}

inline void WriteBig32(std::string& data, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + static_cast<size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// A font collection of whole font files: each face's table directory is copied with its table
// offsets moved to where that file's bytes now lie.
inline std::string BuildCollection(const std::vector<std::string>& fonts)
{
    // The explicit length keeps the zero bytes, which would otherwise end the string at the tag.
    std::string header("ttcf\0\1\0\0", 8);
    header.resize(12 + 4 * fonts.size());
    WriteBig32(header, 8, static_cast<uint32_t>(fonts.size()));
    std::vector<std::string> directories;
    size_t directoriesSize = 0;
    for (const std::string& font : fonts) {
        // Each font must hold its 12-byte header and 16 bytes per table; the count is not checked
        // against the size.
        const uint32_t tables = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
        directories.push_back(font.substr(0, 12 + 16 * tables));
        directoriesSize += (directories.back().size() + 3) & ~size_t(3);
    }
    std::string body;
    size_t directoryAt = header.size();
    // Two fonts of 10 tables give 20 + 2 * 172 = 364, so a table at 172 in the first moves to 536.
    size_t dataAt = header.size() + directoriesSize;
    for (size_t i = 0; i < fonts.size(); ++i) {
        WriteBig32(header, 12 + 4 * i, static_cast<uint32_t>(directoryAt));
        std::string& directory = directories[i];
        const uint32_t tables = (uint8_t(directory[4]) << 8) | uint8_t(directory[5]);
        for (uint32_t t = 0; t < tables; ++t) {
            const size_t offsetAt = 12 + 16 * t + 8;
            WriteBig32(directory, offsetAt, static_cast<uint32_t>(ReadBig32(directory, offsetAt) + dataAt));
        }
        directory.resize((directory.size() + 3) & ~size_t(3), '\0');
        directoryAt += directory.size();
        // This must round as the appending loop below does, or later fonts' offsets would miss
        // their data.
        dataAt += (fonts[i].size() + 3) & ~size_t(3);
    }
    std::string collection = header;
    for (const std::string& directory : directories)
        collection += directory;
    for (const std::string& font : fonts) {
        collection += font;
        collection.resize((collection.size() + 3) & ~size_t(3), '\0');
    }
    return collection;
}

} // namespace test
