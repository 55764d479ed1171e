// SWF movies. Definitions go into the tag list when a character is added, placements when a
// frame closes; saving only adds the header, the padding frames and the end tag.
#include "platform/swf/swf_movie.h"

#include "platform/system/platform_file.h"
#include "platform/system/platform_tempfile.h"
#include "platform/swf/swf_bitwriter.h"
#include "platform/swf/swf_character.h"
#include "platform/swf/swf_movieclip.h"
#include "platform/swf/swf_shape.h"
#include "platform/swf/swf_soundstream.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds a movie as one growing list of tag bytes and writes it out compressed. Adding a character
// appends its definition, after those it refers to, and hands it to the display list; closing a
// frame appends the list's pending events, the sound block and ShowFrame. The id map links the two
// halves: a placement finds its character there, so the definition must come first. Saving works
// on a copy of the sound cursor and leaves pending events uncommitted, so a movie can grow further
// and be saved again.
constexpr int kMaxFrames = 65535;
// Ids start at 1, which leaves 0 free to mean "no id" in the lookups and in Define.
constexpr int kMaxId = 65535;

// Looks ids up in the movie's own map, so it must not outlive the movie. A character that was
// never defined answers 0.
class MovieIds : public SwfIdResolver {
public:
    explicit MovieIds(const SWFMovie_s& movie)
        : fMovie(movie)
    {
    }
    uint16_t IdOf(const SwfCharacter* character) const override
    {
        if (!character)
            return 0;
        auto found = fMovie.fIds.find(character->Serial());
        return found == fMovie.fIds.end() ? 0 : found->second;
    }

private:
    const SWFMovie_s& fMovie;
};

// Defines the character and, first, what it refers to. 0 when the ids are used up or the
// characters refer to each other in a ring.
uint16_t Define(SWFMovie movie, const std::shared_ptr<SwfCharacter>& character, std::vector<uint64_t>& underway)
{
    // A character added again reuses its first id and definition; the bytes already written stay
    // as they were.
    auto found = movie->fIds.find(character->Serial());
    if (found != movie->fIds.end())
        return found->second;
    // underway holds the serials on the current path of the recursion, so meeting one again means
    // a ring. Each is popped once its dependencies are done, which lets two branches share a
    // character without being taken for a ring.
    if (std::find(underway.begin(), underway.end(), character->Serial()) != underway.end())
        return 0;
    underway.push_back(character->Serial());
    std::vector<std::shared_ptr<SwfCharacter>> dependencies;
    character->Dependencies(dependencies);
    bool ready = true;
    for (const auto& dependency : dependencies)
        ready = ready && Define(movie, dependency, underway) != 0;
    underway.pop_back();
    if (!ready || movie->fNextId > kMaxId)
        return 0;
    // The id is taken only after the dependencies have theirs: in a new movie, a clip with two new
    // shapes gets id 3 and the shapes 1 and 2.
    uint16_t id = static_cast<uint16_t>(movie->fNextId);
    std::vector<uint8_t> tag;
    // Written to a buffer of its own, so a failure leaves neither a partial tag in the movie nor a
    // used id. Dependencies defined on the way do stay.
    if (!character->WriteDefinition(id, MovieIds(*movie), tag))
        return 0;
    movie->fTags.insert(movie->fTags.end(), tag.begin(), tag.end());
    movie->fIds[character->Serial()] = id;
    movie->fNextId++;
    return id;
}

SWFDisplayItem AddCharacter(SWFMovie movie, const std::shared_ptr<SwfCharacter>& character)
{
    std::vector<uint64_t> underway;
    if (!movie || Define(movie, character, underway) == 0)
        return nullptr;
    // This can still give null when the depths are used up, although the definition is by then in
    // the movie.
    return movie->fList.Add(character);
}

// The format's rate code for a sample rate: 1 for 11 kHz, 2 for 22 kHz, 3 for 44 kHz and
// for the MP3 rates near each.
int RateCode(int sampleRate)
{
    // For example 48000 gives 3, 24000 gives 2 and 8000 gives 1.
    return sampleRate >= 32000 ? 3 : sampleRate >= 16000 ? 2 : 1;
}

void WriteSoundHead(const SWFMovie_s& movie, const SwfSoundData& sound, std::vector<uint8_t>& tags)
{
    SwfBitWriter out;
    int code = RateCode(sound.fSampleRate);
    bool stereo = sound.fChannels == 2;
    out.UBits(0, 4);
    out.UBits(code, 2);
    out.UBits(1, 1); // 16-bit playback
    out.UBits(stereo, 1);
    out.UBits(2, 4); // MP3
    out.UBits(code, 2);
    out.UBits(1, 1);
    out.UBits(stereo, 1);
    // fRate carries a factor of 256, which the multiplication cancels: 44100 Hz at 12 frames per
    // second (3072) gives 3675 samples per movie frame. Very low rates would exceed the 16-bit
    // field and are cut. The caller has ruled out a rate of 0.
    double perFrame = sound.fSampleRate * 256.0 / movie.fRate;
    out.UI16(static_cast<uint32_t>(std::min(std::floor(perFrame + 0.5), 65535.0)));
    out.SI16(0); // no latency to skip
    SwfAppendTag(tags, SWF_TAG_SOUND_STREAM_HEAD2, out.Data());
}

// The stream's block for the frame that closes now: the MP3 frames that bring the samples
// handed out up to the end of that frame. Nothing once the sound has run out.
void WriteSoundBlock(const SWFMovie_s& movie, int frame, SwfSoundCursor& cursor, std::vector<uint8_t>& tags)
{
    if (!cursor.fSound || movie.fRate == 0 || frame < cursor.fStartFrame)
        return;
    const SwfSoundData& sound = *cursor.fSound;
    if (cursor.fNextMp3Frame >= sound.fFrames.size())
        return;
    // The head goes out once, just before the first block. A stream that never yields a block
    // leaves no trace in the file.
    if (!cursor.fStarted) {
        WriteSoundHead(movie, sound, tags);
        cursor.fStarted = true;
    }
    double frameEnd = (frame - cursor.fStartFrame + 1) * sound.fSampleRate * 256.0 / movie.fRate;
    int64_t target = static_cast<int64_t>(std::floor(frameEnd + 0.5));
    std::size_t first = cursor.fNextMp3Frame;
    int64_t samples = 0;
    // MP3 frames are indivisible, so a block may overshoot and the next one makes up for it: at
    // 44100 Hz, 12 frames per second and 1152 samples each, the targets 3675 and 7350 take 4 and
    // then 3 MP3 frames. The last condition keeps the count within the 16-bit field written below.
    while (cursor.fSamples < target && cursor.fNextMp3Frame < sound.fFrames.size() && samples < 65535 - 1152) {
        cursor.fSamples += sound.fSamplesPerFrame;
        samples += sound.fSamplesPerFrame;
        cursor.fNextMp3Frame++;
    }
    SwfBitWriter out;
    out.UI16(static_cast<uint32_t>(samples));
    out.SI16(0); // the block's data starts with the frame
    // When earlier blocks already reached the target, the block goes out with a count of 0 and no
    // data.
    if (cursor.fNextMp3Frame > first) {
        std::size_t begin = sound.fFrames[first].fOffset;
        const SwfMp3Frame& last = sound.fFrames[cursor.fNextMp3Frame - 1];
        // Copies one stretch from the start of the first frame to the end of the last, which
        // relies on the frames lying in ascending order in fBytes.
        out.Bytes(sound.fBytes.data() + begin, last.fOffset + last.fSize - begin);
    }
    SwfAppendTag(tags, SWF_TAG_SOUND_STREAM_BLOCK, out.Data(), true);
}

void WriteEvents(const SWFMovie_s& movie, const std::vector<SwfControlEvent>& events, std::vector<uint8_t>& tags)
{
    MovieIds ids(movie);
    for (const SwfControlEvent& event : events)
        SwfWriteControlEvent(event, ids, tags);
}

// The tags after the recorded ones: frames up to the declared count, the first with the
// placements still waiting, and the end tag.
std::vector<uint8_t> ClosingTags(const SWFMovie_s& movie, int& frames)
{
    std::vector<uint8_t> tags;
    // A copy, so that the padding frames use up sound only for this save and the movie's own
    // cursor stays where it is.
    SwfSoundCursor cursor = movie.fSound;
    frames = movie.fFrames;
    int declared = std::min(movie.fDeclaredFrames, kMaxFrames);
    // Pending events are read without a commit, so the next closed frame still writes them. They
    // go out here only when a padding frame follows to show them.
    if (frames < declared) {
        std::vector<SwfControlEvent> events;
        movie.fList.PendingEvents(events);
        WriteEvents(movie, events, tags);
    }
    for (; frames < declared; frames++) {
        WriteSoundBlock(movie, frames, cursor, tags);
        SwfAppendTag(tags, SWF_TAG_SHOW_FRAME, {});
    }
    SwfAppendTag(tags, SWF_TAG_END, {});
    return tags;
}

// The permission bits a new file gets: the target's own when it exists, else the usual
// rw-rw-rw- less this process's umask (read without changing it, as other threads may run).
mode_t NewFileMode(const char* path)
{
    struct stat info;
    // An overwritten file keeps its permission bits, set-id and sticky bits included.
    if (stat(path, &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    // Used when the status file cannot be read or has no such line; it gives 0644.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

bool Deflate(z_stream& stream, std::FILE* file, const uint8_t* data, std::size_t size, bool finish)
{
    uint8_t buffer[1 << 15];
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    // A full buffer means zlib may hold more output, so the loop runs until room is left over, and
    // when finishing until the stream end is reported. Z_BUF_ERROR only says that no progress was
    // possible, as for an empty part, and is therefore not a failure.
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            return false;
        std::size_t produced = sizeof buffer - stream.avail_out;
        if (produced && std::fwrite(buffer, 1, produced, file) != produced)
            return false;
    } while (stream.avail_out == 0 || (finish && result != Z_STREAM_END));
    return stream.avail_in == 0;
}

bool WriteCompressed(std::FILE* file, const std::vector<const std::vector<uint8_t>*>& parts, int level)
{
    // The header's length field counts the 8 header bytes plus the parts before compression, not
    // the size on disk.
    uint64_t length = 8;
    for (const auto* part : parts)
        length += part->size();
    if (length > 0xFFFFFFFFu)
        return false;
    uint8_t header[8] = { 'C', 'W', 'S', 8 };
    // Lowest byte first: a length of 1000 (0x3E8) is stored as E8 03 00 00.
    for (int i = 0; i < 4; i++)
        header[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    if (std::fwrite(header, 1, 8, file) != 8)
        return false;
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (deflateInit(&stream, std::min(std::max(level, 0), 9)) != Z_OK)
        return false;
    bool ok = true;
    // All parts run through one zlib stream, and only the last one finishes it.
    for (std::size_t i = 0; i < parts.size() && ok; i++) {
        // Parts are far below 4 GB (the whole file is), so each goes in one piece.
        ok = Deflate(stream, file, parts[i]->data(), parts[i]->size(), i + 1 == parts.size());
    }
    // Reached after a failed part too, since zlib's state has to be released either way.
    deflateEnd(&stream);
    return ok;
}

// "out.swf" gives ".", "/out.swf" gives "/" and "a/out.swf" gives "a".
std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

SWFMovie newSWFMovie()
{
    return new SWFMovie_s;
}

void destroySWFMovie(SWFMovie movie)
{
    delete movie;
}

void SWFMovie_setRate(SWFMovie movie, float rate)
{
    if (!movie || !std::isfinite(rate))
        return;
    // The cap times 256 is exactly 65535, so the cast cannot overflow; 12.5 becomes 3200.
    double fixed = std::floor(std::min(std::max(static_cast<double>(rate), 0.0), 255.0 + 255.0 / 256.0) * 256.0 + 0.5);
    movie->fRate = static_cast<uint16_t>(fixed);
}

void SWFMovie_setDimension(SWFMovie movie, float width, float height)
{
    if (!movie)
        return;
    movie->fWidth = std::max(SwfPixelsToTwips(width), 0);
    movie->fHeight = std::max(SwfPixelsToTwips(height), 0);
}

void SWFMovie_setNumberOfFrames(SWFMovie movie, int frames)
{
    if (movie)
        movie->fDeclaredFrames = std::min(std::max(frames, 0), kMaxFrames);
}

void SWFMovie_setBackground(SWFMovie movie, uint8_t r, uint8_t g, uint8_t b)
{
    if (!movie)
        return;
    movie->fBackground[0] = r;
    movie->fBackground[1] = g;
    movie->fBackground[2] = b;
}

SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFShape shape)
{
    if (!shape)
        return nullptr;
    // The shape must be ended first, because AddCharacter writes its definition at once.
    SWFShape_end(shape);
    return AddCharacter(movie, shape->fData);
}

SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFMovieClip clip)
{
    return clip ? AddCharacter(movie, clip->fData) : nullptr;
}

void SWFMovie_remove(SWFMovie movie, SWFDisplayItem item)
{
    if (!movie)
        return;
    std::vector<SwfControlEvent> events;
    movie->fList.Remove(item, events);
    // Removals are written immediately while placements wait for the frame to close. A new item
    // that takes over the freed depth is thus placed after the old one is gone.
    WriteEvents(*movie, events, movie->fTags);
}

void SWFMovie_nextFrame(SWFMovie movie)
{
    if (!movie)
        return;
    std::vector<SwfControlEvent> events;
    movie->fList.PendingEvents(events);
    // Without the commit the same placements would be written again in the next frame.
    movie->fList.Commit();
    WriteEvents(*movie, events, movie->fTags);
    // Past the format's frame count the placements still go out, merged into the last frame.
    if (movie->fFrames >= kMaxFrames)
        return;
    // Comes before ShowFrame, which ends the frame the sound belongs to, and before the count goes
    // up, as it needs the index of the closing frame.
    WriteSoundBlock(*movie, movie->fFrames, movie->fSound, movie->fTags);
    SwfAppendTag(movie->fTags, SWF_TAG_SHOW_FRAME, {});
    movie->fFrames++;
}

void SWFMovie_setSoundStream(SWFMovie movie, SWFSoundStream stream)
{
    SWFMovie_setSoundStreamAt(movie, stream, 0.0f);
}

void SWFMovie_setSoundStreamAt(SWFMovie movie, SWFSoundStream stream, float skipSeconds)
{
    if (!movie || !stream || !stream->fData || movie->fSound.fStarted)
        return;
    const SwfSoundData& sound = *stream->fData;
    double skip = std::max(SwfFinite(skipSeconds, 0.0), 0.0);
    // Rounds down to a whole MP3 frame: one second at 44100 Hz with 1152 samples each is 38.28, so
    // 38 are skipped.
    double skipFrames = std::floor(skip * sound.fSampleRate / sound.fSamplesPerFrame);
    SwfSoundCursor cursor;
    cursor.fSound = stream->fData;
    cursor.fStartFrame = movie->fFrames;
    // Limited before the cast, so a skip past the end leaves the cursor at the end and no sound is
    // written. fSamples stays 0 because it counts what is played, not the position in the sound.
    cursor.fNextMp3Frame = static_cast<std::size_t>(std::min(skipFrames, static_cast<double>(sound.fFrames.size())));
    movie->fSound = cursor;
}

int SWFMovie_save(SWFMovie movie, const char* path, int compression)
{
    if (!movie || !path || !*path)
        return -1;
    int frames = 0;
    // Built before the header, which needs the final frame count.
    std::vector<uint8_t> closing = ClosingTags(*movie, frames);
    SwfBitWriter opening;
    opening.Rect(0, movie->fWidth, 0, movie->fHeight);
    opening.UI16(movie->fRate);
    opening.UI16(static_cast<uint32_t>(frames));
    // Tags appended to head follow the header fields directly, and together they form the first
    // compressed part.
    std::vector<uint8_t>& head = opening.Data();
    SwfBitWriter attributes;
    attributes.UI32(0); // ActionScript 2, local file access
    // From version 8 on, the format wants this tag to be the first.
    SwfAppendTag(head, SWF_TAG_FILE_ATTRIBUTES, attributes.Data());
    SwfBitWriter background;
    background.Bytes(movie->fBackground, 3);
    SwfAppendTag(head, SWF_TAG_SET_BACKGROUND_COLOR, background.Data());

    // Placed in the target's folder because a rename works only within one file system.
    std::string temp = Platform::CreateTempFile(FolderOf(path).c_str(), ".swf-");
    if (temp.empty())
        return -1;
    std::FILE* file = Platform::OpenFile(temp.c_str(), "wb");
    bool ok = file && WriteCompressed(file, { &head, &movie->fTags, &closing }, compression);
    long size = ok ? std::ftell(file) : -1;
    ok = ok && std::fflush(file) == 0 && size > 0;
    // Closing comes first in the condition so that it happens even after a failure; its result
    // counts, since late write errors can show up there.
    if (file)
        ok = std::fclose(file) == 0 && ok;
    // The mode is set before the swap, so the target never appears with the temporary file's
    // permissions.
    ok = ok && chmod(temp.c_str(), NewFileMode(path)) == 0 && Platform::ReplaceFile(temp.c_str(), path);
    if (!ok) {
        Platform::RemoveFile(temp.c_str());
        return -1;
    }
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}
