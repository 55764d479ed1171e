// An image file being written: a temporary file beside the target that replaces it only when whole.
#include "framework/graphics/imagefiles/imagefileoutput.h"

#include "platform/system/platform_file.h"

// Collects bytes in a file named after the target plus ".tmp" and swaps it in only at Commit. The
// integer writers pass through Write, which refuses further work once a failure is recorded, so
// callers may check late. An open fFile marks a pending output: Commit and Abort both clear it,
// which makes the Abort in this destructor harmless after a Commit.
ImageFileOutput::~ImageFileOutput()
{
    Abort();
}

bool ImageFileOutput::Open(const char* path)
{
    // Opening again drops an output still pending, including its temporary file, before the paths
    // change.
    Abort();
    if (!path || !*path)
        return false;
    fPath = path;
    fTemporaryPath = fPath + ".tmp";
    fFailed = false;
    fFile = Platform::CreateFreshFile(fTemporaryPath.Buffer(), "wb");
    return fFile != nullptr;
}

bool ImageFileOutput::Write(const void* bytes, size_t count)
{
    if (!fFile || fFailed)
        return false;
    // A count of 0 succeeds without touching the file, so bytes may be null then.
    if (count > 0 && std::fwrite(bytes, 1, count, fFile) != count)
        fFailed = true;
    return !fFailed;
}

bool ImageFileOutput::WriteByte(uint8_t value)
{
    return Write(&value, 1);
}

bool ImageFileOutput::WriteUint16LE(uint32_t value)
{
    // Bits above the low 16 are dropped: 0x12345 is stored as 45 23.
    const uint8_t bytes[2] = { uint8_t(value), uint8_t(value >> 8) };
    return Write(bytes, 2);
}

bool ImageFileOutput::WriteUint32LE(uint32_t value)
{
    const uint8_t bytes[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    return Write(bytes, 4);
}

bool ImageFileOutput::WriteUint16BE(uint32_t value)
{
    const uint8_t bytes[2] = { uint8_t(value >> 8), uint8_t(value) };
    return Write(bytes, 2);
}

bool ImageFileOutput::WriteUint32BE(uint32_t value)
{
    const uint8_t bytes[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
    return Write(bytes, 4);
}

int64_t ImageFileOutput::Tell()
{
    if (!fFile)
        return -1;
    const long position = std::ftell(fFile);
    // A position that cannot be told is recorded as a failure, so Commit will refuse the file even
    // if the caller ignores the -1.
    if (position < 0)
        fFailed = true;
    return position;
}

bool ImageFileOutput::Seek(int64_t position)
{
    if (!fFile || fFailed)
        return false;
    if (position < 0 || std::fseek(fFile, static_cast<long>(position), SEEK_SET) != 0)
        fFailed = true;
    return !fFailed;
}

bool ImageFileOutput::Commit()
{
    if (!fFile)
        return false;
    // The stream's error flag also catches failed writes by a library that used File() directly
    // and so bypassed Write.
    if (std::fflush(fFile) != 0 || std::ferror(fFile))
        fFailed = true;
    // A full disk may show only when the last buffer is written at close.
    if (std::fclose(fFile) != 0)
        fFailed = true;
    // Cleared before the replacement, so a later Abort cannot close the stream a second time.
    fFile = nullptr;
    if (!fFailed && Platform::ReplaceFile(fTemporaryPath.Buffer(), fPath.Buffer()))
        return true;
    fFailed = true;
    Platform::RemoveFile(fTemporaryPath.Buffer());
    return false;
}

void ImageFileOutput::Abort()
{
    if (!fFile)
        return;
    std::fclose(fFile);
    fFile = nullptr;
    Platform::RemoveFile(fTemporaryPath.Buffer());
}
