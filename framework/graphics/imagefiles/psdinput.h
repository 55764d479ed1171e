// Big-endian reads from a Photoshop file through zlib's gzip functions, with one sticky failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

// After the first short read or failed seek every read gives 0 and Ok() stays false, so a
// parser checks once per step instead of after every number.
class PsdInput {
public:
    explicit PsdInput(gzFile file) : fFile(file) {}

    bool Ok() const { return fOk; }
    void Fail() { fOk = false; }

    uint8_t Byte();
    uint16_t Uint16();
    uint32_t Uint32();
    int16_t Int16() { return static_cast<int16_t>(Uint16()); }
    int32_t Int32() { return static_cast<int32_t>(Uint32()); }
    bool Read(void* bytes, size_t count);
    // Whether the next four bytes are the signature.
    bool Expect(const char* signature);

    int64_t Tell();
    bool Seek(int64_t position);
    bool Skip(int64_t count);

private:
    gzFile fFile;
    bool fOk = true;
};
