// Big-endian reads from a Photoshop file through zlib's gzip functions, with one sticky failure.
#include "framework/graphics/imagefiles/psdinput.h"

#include <climits>
#include <cstring>

// Reads of numbers and signatures all go through Read, which delivers the full count or clears
// fOk; after that Read, Tell and Seek return without touching the file. A failed number looks like
// a real 0, so loops in a parser have to test Ok() too. Positions count uncompressed bytes, as
// gztell and gzseek do.
bool PsdInput::Read(void* bytes, size_t count)
{
    if (!fOk)
        return false;
    unsigned char* out = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        // gzread takes an unsigned count but returns an int, so larger reads are split into steps
        // an int can hold.
        const unsigned step = count > UINT_MAX / 2 ? UINT_MAX / 2 : static_cast<unsigned>(count);
        const int got = gzread(fFile, out, step);
        if (got <= 0 || static_cast<unsigned>(got) != step) {
            fOk = false;
            return false;
        }
        out += step;
        count -= step;
    }
    return true;
}

uint8_t PsdInput::Byte()
{
    uint8_t value = 0;
    return Read(&value, 1) ? value : 0;
}

uint16_t PsdInput::Uint16()
{
    uint8_t bytes[2];
    if (!Read(bytes, 2))
        return 0;
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t PsdInput::Uint32()
{
    uint8_t bytes[4];
    if (!Read(bytes, 4))
        return 0;
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

bool PsdInput::Expect(const char* signature)
{
    char bytes[4];
    return Read(bytes, 4) && std::memcmp(bytes, signature, 4) == 0;
}

int64_t PsdInput::Tell()
{
    if (!fOk)
        return -1;
    const z_off_t position = gztell(fFile);
    if (position < 0)
        fOk = false;
    return position;
}

bool PsdInput::Seek(int64_t position)
{
    if (!fOk)
        return false;
    if (position < 0 || gzseek(fFile, static_cast<z_off_t>(position), SEEK_SET) != position)
        fOk = false;
    return fOk;
}

bool PsdInput::Skip(int64_t count)
{
    const int64_t here = Tell();
    // Tested because a failed Tell() gives -1, which is no base for a seek.
    return fOk && Seek(here + count);
}
