// MP3 frame headers: 11 sync bits, the MPEG version, the layer, the bit rate and sample rate
// indices, padding and the channel mode give each frame's length and sample count.
#include "platform/swf/swf_soundstream.h"

#include "platform/swf/swf_filereader.h"

namespace {

// Cuts an MP3 file into its frames without decoding any sound. The file is read whole, a leading
// ID3v2 tag is skipped, and the bytes after it are searched for a header that a second matching
// header confirms. From there each header's computed length leads to the next one until the run
// breaks. Frames are kept as offsets into the file's bytes, so both are stored in the same
// SwfSoundData and must stay together.
constexpr std::size_t kMaxFileBytes = std::size_t(512) << 20;
// How far into the file the first frame is looked for.
constexpr std::size_t kSearchLimit = 1 << 16;

// fSize counts the header's own four bytes too, so a frame's offset plus fSize is where the next
// header should be.
struct FrameHeader {
    int fSampleRate = 0;
    int fChannels = 0;
    int fSamples = 0;
    std::size_t fSize = 0;
};

bool ReadHeader(const std::vector<uint8_t>& bytes, std::size_t at, FrameHeader& header)
{
    if (at + 4 > bytes.size())
        return false;
    uint32_t h = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
        | bytes[at + 3];
    if ((h >> 21) != 0x7FF)
        return false;
    int version = (h >> 19) & 3; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layer = (h >> 17) & 3; // 1 layer III
    int bitRateIndex = (h >> 12) & 15;
    int rateIndex = (h >> 10) & 3;
    // Rejects reserved values before they reach the tables: version 1 has an empty rate row, which
    // would mean dividing by zero, and bit rate 15 lies past the row's end. Bit rate 0 states no
    // rate, so no length could be computed.
    if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3)
        return false;
    static const int kBitRates[2][15] = {
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    };
    static const int kRates[4][3] = {
        { 11025, 12000, 8000 }, {}, { 22050, 24000, 16000 }, { 44100, 48000, 32000 }
    };
    bool mpeg1 = version == 3;
    int bitRate = kBitRates[mpeg1][bitRateIndex] * 1000;
    header.fSampleRate = kRates[version][rateIndex];
    header.fChannels = ((h >> 6) & 3) == 3 ? 1 : 2;
    header.fSamples = mpeg1 ? 1152 : 576;
    // Samples per frame over 8, times bit rate over sample rate, rounded down, plus the padding
    // byte. MPEG 1 at 128000 and 44100 gives 417, or 418 padded.
    header.fSize = std::size_t((mpeg1 ? 144 : 72) * bitRate / header.fSampleRate) + ((h >> 9) & 1);
    return true;
}

// The bit rate is left out, so files whose bit rate varies stay one run.
bool SameKind(const FrameHeader& a, const FrameHeader& b)
{
    return a.fSampleRate == b.fSampleRate && a.fChannels == b.fChannels && a.fSamples == b.fSamples;
}

std::size_t SkipId3(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257. The size leaves out the
    // 10-byte header and the optional 10-byte footer, added below.
    std::size_t size = (std::size_t(bytes[6] & 0x7F) << 21) | (std::size_t(bytes[7] & 0x7F) << 14)
        | (std::size_t(bytes[8] & 0x7F) << 7) | (bytes[9] & 0x7F);
    return 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
}

// A frame start is trusted when the next frame follows it, or when it fills the file.
bool IsFrameStart(const std::vector<uint8_t>& bytes, std::size_t at, FrameHeader& header)
{
    FrameHeader next;
    if (!ReadHeader(bytes, at, header) || at + header.fSize > bytes.size())
        return false;
    if (at + header.fSize == bytes.size())
        return true;
    return ReadHeader(bytes, at + header.fSize, next) && SameKind(header, next);
}

} // namespace

bool SwfParseMp3(std::vector<uint8_t> bytes, SwfSoundData& out)
{
    std::size_t at = SkipId3(bytes);
    FrameHeader first;
    // The limit counts from the end of the tag, so a large tag does not use up the search.
    std::size_t searchEnd = at + kSearchLimit;
    while (at < bytes.size() && at < searchEnd && !IsFrameStart(bytes, at, first))
        at++;
    if (at >= bytes.size() || at >= searchEnd)
        return false;
    out.fSampleRate = first.fSampleRate;
    out.fChannels = first.fChannels;
    out.fSamplesPerFrame = first.fSamples;
    out.fFrames.clear();
    FrameHeader header;
    // A last frame cut off by the end of the file is left out.
    while (ReadHeader(bytes, at, header) && SameKind(header, first) && at + header.fSize <= bytes.size()) {
        out.fFrames.push_back({ at, header.fSize });
        at += header.fSize;
    }
    if (out.fFrames.empty())
        return false;
    // Moved last, since the loop above still reads the bytes; the stored offsets stay valid.
    out.fBytes = std::move(bytes);
    return true;
}

SWFSoundStream newSWFSoundStreamFromPath(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!SwfReadWholeFile(path, kMaxFileBytes, bytes))
        return nullptr;
    auto data = std::make_shared<SwfSoundData>();
    if (!SwfParseMp3(std::move(bytes), *data))
        return nullptr;
    SWFSoundStream stream = new SWFSoundStream_s;
    stream->fData = data;
    return stream;
}

void destroySWFSoundStream(SWFSoundStream stream)
{
    delete stream;
}
