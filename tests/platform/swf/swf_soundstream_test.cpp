// MP3 sound streams in SWF movies, and input files the writer must refuse without hanging.
#include "platform/swf/swf.h"
#include "tests/platform/swf/swf_test_handles.h"
#include "tests/support/swf_fixtures.h"
#include "tests/support/test_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/stat.h>
#include <zlib.h>

#include <cmath>

namespace {

using test::SwfDump;

// Sample count and data length of one stream block, as the parser reports them.
struct Block {
    long samples;
    long bytes;
};

// The stream blocks of a movie, one entry per frame (samples -1 for a frame without a block);
// also checks that no frame has more than one block and that the head comes first.
std::vector<Block> BlocksPerFrame(const SwfDump& dump)
{
    std::vector<Block> frames;
    // A sample count of -1 means no block was seen since the last ShowFrame, which differs from a
    // block that is present but holds 0 samples.
    Block current { -1, 0 };
    bool headSeen = false;
    for (int i = 0; i < dump.Count("tags"); i++) {
        std::string tag = "tags[" + std::to_string(i) + "]";
        std::string name = dump.Get(tag + ".name");
        if (name == "SoundStreamHead2") {
            headSeen = true;
        } else if (name == "SoundStreamBlock") {
            // These are EXPECTs because a fatal ASSERT is not allowed in a function that returns a
            // value. The walk goes on after a failure, and the trace names the tag.
            EXPECT_TRUE(headSeen) << tag;
            EXPECT_EQ(current.samples, -1) << "a second block in one frame at " << tag;
            EXPECT_EQ(dump.Int(tag + ".SeekSamples"), 0);
            current = { dump.Int(tag + ".SampleCount"), dump.Int(tag + ".DataLength") };
        } else if (name == "ShowFrame") {
            // A frame is closed by its ShowFrame tag, so the values gathered so far belong to it.
            // A block after the last ShowFrame would not appear in the result.
            frames.push_back(current);
            current = { -1, 0 };
        }
    }
    return frames;
}

// The tests write a short MP3 tone, attach it to a movie and compare the blocks found in each
// frame with what the tone's length and the frame rate call for. The later SwfInputFiles tests do
// without this fixture, as they do not parse a saved movie, and so are not skipped with it.
class SwfSoundStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::SystemPythonPresent())
            GTEST_SKIP() << "no " << test::kSystemPython;
    }
    test::TempFolder fFolder { "swf_sound" };
};

// Runs a high and a low sample rate, because both the rate code and the number of samples in one
// MP3 frame differ between them.
TEST_F(SwfSoundStreamTest, HeadAndOneBlockPerFrameFollowTheFile)
{
    struct Case {
        int rate;
        int channels;
        int rateCode;
    } cases[] = { { 44100, 2, 3 }, { 22050, 1, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::string mp3 = fFolder.Join("tone" + std::to_string(c.rate) + ".mp3");
        // The sound lasts 3 seconds and the movie 24 / 12 = 2 seconds, so the sound cannot run out
        // and each frame must carry a block.
        ASSERT_TRUE(test::WriteMp3File(mp3, c.rate, c.channels, 3.0));
        test::SwfMoviePtr movie(newSWFMovie());
        SWFMovie_setRate(movie.get(), 12);
        // A raw handle instead of a SwfSoundPtr, since it is destroyed by hand below, before the
        // save.
        SWFSoundStream stream = newSWFSoundStreamFromPath(mp3.c_str());
        ASSERT_TRUE(stream);
        SWFMovie_setSoundStream(movie.get(), stream);
        // The movie keeps the sound: the stream may go before the save.
        destroySWFSoundStream(stream);
        for (int frame = 0; frame < 24; frame++)
            SWFMovie_nextFrame(movie.get());
        SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("sound" + std::to_string(c.rate) + ".swf"));
        ASSERT_TRUE(dump.Ok()) << dump.Error();

        std::vector<std::string> heads = dump.Tags("SoundStreamHead2");
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(dump.Int(heads[0] + ".StreamSoundCompression"), 2);
        EXPECT_EQ(dump.Int(heads[0] + ".StreamSoundRate"), c.rateCode);
        EXPECT_EQ(dump.Int(heads[0] + ".PlaybackSoundRate"), c.rateCode);
        EXPECT_EQ(dump.Int(heads[0] + ".StreamSoundSize"), 1);
        // The field is 0 for mono and 1 for stereo.
        EXPECT_EQ(dump.Int(heads[0] + ".StreamSoundType"), c.channels - 1);
        // Average samples per movie frame: 44100 / 12 = 3675, and 22050 / 12 = 1837.5, which is
        // rounded to 1838.
        EXPECT_EQ(dump.Int(heads[0] + ".StreamSoundSampleCount"), std::lround(c.rate / 12.0));

        std::vector<Block> blocks = BlocksPerFrame(dump);
        ASSERT_EQ(blocks.size(), 24u);
        // An MP3 frame holds 1152 samples at the higher rates and 576 at 24000 Hz and below.
        int perMp3Frame = c.rate > 24000 ? 1152 : 576;
        long total = 0;
        for (size_t k = 0; k < blocks.size(); k++) {
            SCOPED_TRACE(k);
            ASSERT_GE(blocks[k].samples, 0);
            // MP3 frames cannot be split, so a block always holds a whole number of them.
            EXPECT_EQ(blocks[k].samples % perMp3Frame, 0);
            EXPECT_EQ(blocks[k].samples == 0, blocks[k].bytes == 0);
            total += blocks[k].samples;
            // The sound handed out reaches the end of the frame, by less than one MP3 frame more.
            long frameEnd = static_cast<long>((k + 1) * c.rate / 12);
            // At 44100 Hz the first movie frame ends at sample 3675, so it takes 4 MP3 frames,
            // 4608 samples. The second ends at 7350, and 3 more MP3 frames bring the total to
            // 8064. Block sizes vary, but the lead over the picture stays below one MP3 frame.
            EXPECT_GE(total, frameEnd);
            EXPECT_LT(total, frameEnd + perMp3Frame);
        }
    }
}

// Saves the same stream in two movies, once from its start and once skipping a second after three
// silent frames, and compares how many samples each movie holds.
TEST_F(SwfSoundStreamTest, StreamStartsPartWayIntoTheFileAndInTheFrameItWasSet)
{
    std::string mp3 = fFolder.Join("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 44100, 2, 2.0));
    test::SwfSoundPtr stream(newSWFSoundStreamFromPath(mp3.c_str()));
    ASSERT_TRUE(stream);

    // Movies longer than the sound: every MP3 frame left is written, then no more blocks.
    auto totalSamples = [&](float skipSeconds, int silentFrames, const char* name, std::vector<Block>& blocks) {
        test::SwfMoviePtr movie(newSWFMovie());
        SWFMovie_setRate(movie.get(), 10);
        // These frames are finished before any stream is set, so they must have no block at all.
        for (int frame = 0; frame < silentFrames; frame++)
            SWFMovie_nextFrame(movie.get());
        SWFMovie_setSoundStreamAt(movie.get(), stream.get(), skipSeconds);
        // 40 frames at 10 per second last 4 seconds, twice as long as the sound, so it runs out
        // well before the end.
        for (int frame = 0; frame < 40; frame++)
            SWFMovie_nextFrame(movie.get());
        SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join(name));
        EXPECT_TRUE(dump.Ok()) << dump.Error();
        blocks = BlocksPerFrame(dump);
        long total = 0;
        // Frames without a block are marked -1, which must not be subtracted from the sum.
        for (const Block& block : blocks)
            total += block.samples > 0 ? block.samples : 0;
        return total;
    };
    std::vector<Block> fromStart, skipped;
    long whole = totalSamples(0.0f, 0, "whole.swf", fromStart);
    long rest = totalSamples(1.0f, 3, "rest.swf", skipped);
    // One second at 44100 Hz lies in MP3 frame 38 (of 1152 samples): 38 frames are left out.
    EXPECT_EQ(whole - rest, 38 * 1152);
    EXPECT_GT(rest, 0);
    // 3 silent frames and 40 with the stream set.
    ASSERT_EQ(skipped.size(), 43u);
    for (int frame = 0; frame < 3; frame++)
        EXPECT_EQ(skipped[frame].samples, -1) << frame;
    // The sound starts in the very frame in which it was set, right after the silent ones.
    EXPECT_GT(skipped[3].samples, 0);
    // Once the sound is used up, a frame gets no block, not an empty one.
    EXPECT_EQ(skipped.back().samples, -1);
    EXPECT_EQ(fromStart.back().samples, -1);
}

// Decodes the sound stream of an uncompressed movie with FFmpeg's SWF reader; -1 when it cannot.
long DecodedSamples(const std::string& path, int& rate, int& channels)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    // Stays -1 unless an MP3 decoder opens. rate and channels are written only in that case, so
    // the caller's values are otherwise left alone.
    long samples = -1;
    int index = avformat_find_stream_info(format, nullptr) < 0
        ? -1
        : av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Failures pass down the chain: no stream gives no decoder, and no decoder gives no context.
    // The decoding part is then skipped and control still reaches the cleanup at the end.
    const AVCodec* decoder = index < 0 ? nullptr : avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0
        && avcodec_open2(context, decoder, nullptr) >= 0 && decoder->id == AV_CODEC_ID_MP3) {
        rate = context->sample_rate;
        channels = context->ch_layout.nb_channels;
        samples = 0;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool reading = true;
        while (reading) {
            // When no packet is left, the loop body runs one last time with reading false, so that
            // the decoder can be emptied.
            reading = av_read_frame(format, packet) >= 0;
            if (reading && packet->stream_index != index) {
                // A packet holds a reference to its data, which must be released on this early way
                // out too.
                av_packet_unref(packet);
                continue;
            }
            // A null packet tells the decoder that the input has ended and makes it hand out the
            // frames it still holds. Without it the count could fall short.
            avcodec_send_packet(context, reading ? packet : nullptr);
            // One packet may yield no frame or several, so frames are taken until the decoder has
            // none ready. nb_samples counts per channel, like SampleCount in the stream blocks.
            while (avcodec_receive_frame(context, frame) == 0)
                samples += frame->nb_samples;
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Reached on every path once the file is open. Freeing a null context does nothing.
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return samples;
}

// Compares the sample counts written in the blocks with what an independent decoder gets out of
// the data, so a wrong count or a damaged MP3 frame would show.
TEST_F(SwfSoundStreamTest, AnotherSwfReaderDecodesTheWholeStream)
{
    std::string mp3 = fFolder.Join("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 44100, 2, 1.5));
    test::SwfSoundPtr stream(newSWFSoundStreamFromPath(mp3.c_str()));
    ASSERT_TRUE(stream);
    test::SwfMoviePtr movie(newSWFMovie());
    SWFMovie_setRate(movie.get(), 15);
    SWFMovie_setSoundStream(movie.get(), stream.get());
    // 30 frames at 15 per second give 2 seconds, enough for the sound of 1.5 seconds.
    for (int frame = 0; frame < 30; frame++)
        SWFMovie_nextFrame(movie.get());
    std::string path = fFolder.Join("sound.swf");
    SwfDump dump = test::SaveAndParse(movie.get(), path);
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    long written = 0;
    for (const std::string& block : dump.Tags("SoundStreamBlock"))
        written += dump.Int(block + ".SampleCount");

    // FFmpeg's reader loses the end of compressed movies, so it reads the same movie stored plainly.
    std::string bytes = test::ReadFile(path);
    std::string plain = fFolder.Join("plain.swf");
    // The header's first 3 bytes say whether the body is compressed, and FWS means it is not. The
    // next 5, version and file length, are kept as they are: the length already counts the
    // uncompressed movie, so it stays right.
    test::WriteFile(plain, "FWS" + bytes.substr(3, 5) + test::SwfInflatedBody(bytes));
    int rate = 0, channels = 0;
    EXPECT_EQ(DecodedSamples(plain, rate, channels), written);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    // The whole sound fits in the 2 seconds of frames.
    EXPECT_GE(written, 66150);
}

// After the first stream is set, neither a second stream nor a null one may replace or stop it:
// one head is written, and both frames still get their block.
TEST_F(SwfSoundStreamTest, OnlyTheFirstStreamPlays)
{
    std::string mp3 = fFolder.Join("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 22050, 1, 1.0));
    test::SwfSoundPtr first(newSWFSoundStreamFromPath(mp3.c_str()));
    test::SwfSoundPtr second(newSWFSoundStreamFromPath(mp3.c_str()));
    test::SwfMoviePtr movie(newSWFMovie());
    SWFMovie_setSoundStream(movie.get(), first.get());
    SWFMovie_nextFrame(movie.get());
    SWFMovie_setSoundStream(movie.get(), second.get());
    SWFMovie_setSoundStream(movie.get(), nullptr);
    SWFMovie_setSoundStream(nullptr, first.get());
    SWFMovie_nextFrame(movie.get());
    SwfDump dump = test::SaveAndParse(movie.get(), fFolder.Join("first.swf"));
    ASSERT_TRUE(dump.Ok()) << dump.Error();
    EXPECT_EQ(dump.Tags("SoundStreamHead2").size(), 1u);
    EXPECT_EQ(dump.Tags("SoundStreamBlock").size(), 2u);
}

// Feeds each loader files of the wrong kind, cut files and special files, and expects null every
// time. Intact files are loaded as well, so that a loader which refuses everything would fail the
// test.
TEST(SwfInputFiles, FilesThatAreNotPicturesOrSoundGiveNoObject)
{
    test::TempFolder folder("swf_input");
    std::string mp3 = folder.Join("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 44100, 2, 0.5));
    std::string jpeg = folder.Join("picture.jpg");
    ASSERT_TRUE(test::WriteJpegFile(jpeg, 4, 4));
    std::string png = folder.Join("picture.png");
    ASSERT_TRUE(test::WritePngFile(png, 1, 1, { 1, 2, 3, 4 }));
    std::string mp3Bytes = test::ReadFile(mp3);
    std::string jpegBytes = test::ReadFile(jpeg);
    std::string pngBytes = test::ReadFile(png);

    std::string cmyk = folder.Join("cmyk.jpg");
    ASSERT_TRUE(test::WriteJpegFile(cmyk, 4, 4, test::JpegKind::CMYK));
    // A progressive picture whose scans break off before its end marker: decoding it only
    // draws warnings, which still make it unreadable.
    std::string progressive = folder.Join("progressive.jpg");
    ASSERT_TRUE(test::WriteJpegFile(progressive, 256, 256, test::JpegKind::PROGRESSIVE));
    std::string progressiveBytes = test::ReadFile(progressive);
    std::string brokenProgressive = folder.Join("broken.jpg");
    // The two added bytes are the JPEG end marker, so the file looks finished although half of its
    // data is gone.
    test::WriteFile(brokenProgressive, progressiveBytes.substr(0, progressiveBytes.size() / 2) + "\xFF\xD9");
    std::string notJpeg = folder.Join("text.jpg");
    test::WriteFile(notJpeg, "this is not a picture");
    std::string cutJpeg = folder.Join("cut.jpg");
    test::WriteFile(cutJpeg, jpegBytes.substr(0, jpegBytes.size() / 2));
    std::string cutPng = folder.Join("cut.png");
    // A PNG ends with a 12-byte end chunk, so cutting 20 bytes also damages the chunk before it.
    test::WriteFile(cutPng, pngBytes.substr(0, pngBytes.size() - 20));
    std::string cutMp3 = folder.Join("cut.mp3");
    test::WriteFile(cutMp3, mp3Bytes.substr(0, 100));
    std::string notMp3 = folder.Join("noise.mp3");
    // An MP3 frame starts with a run of set bits, so nearly every position here looks like a
    // start, yet the header that follows is not valid. The search for a first frame has to give up
    // at the end of the file.
    test::WriteFile(notMp3, std::string(5000, '\xFF'));
    std::string empty = folder.Join("empty");
    test::WriteFile(empty, "");
    // A PNG whose header claims 70000 × 70000 pixels: refused before anything is allocated.
    std::string hugePng = folder.Join("huge.png");
    std::string huge = pngBytes;
    // Width and height as big-endian 32-bit numbers: 0x00011170 is 65536 + 4464 = 70000. They sit
    // at offset 16, after the 8-byte signature and the length and type of the header chunk.
    const unsigned char size[8] = { 0, 1, 0x11, 0x70, 0, 1, 0x11, 0x70 };
    huge.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12. It is
    // computed anew so that the file is refused for its size and not for a wrong checksum.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    // The checksum is stored with its highest byte first, right after the chunk data at offset 29.
    for (int i = 0; i < 4; i++)
        huge[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    test::WriteFile(hugePng, huge);
    std::string pipe = folder.Join("pipe");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A loader
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // /dev/zero never ends, so reading it to the end would hang as well.
    const char* refusedEverywhere[] = { "", nullptr, "/no/such/file", "/dev/zero", "/dev/null" };
    std::vector<std::string> paths = { folder.Path(), pipe, empty, notJpeg, notMp3 };
    for (const char* path : refusedEverywhere) {
        // A std::string cannot be made from a null pointer, so null is left out here and tried on
        // its own after the loop.
        if (path)
            paths.push_back(path);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(newSWFJpegBitmap_fromPath(path.c_str()), nullptr);
        EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(path.c_str()), nullptr);
        EXPECT_EQ(newSWFSoundStreamFromPath(path.c_str()), nullptr);
    }
    EXPECT_EQ(newSWFJpegBitmap_fromPath(nullptr), nullptr);
    EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(nullptr), nullptr);
    EXPECT_EQ(newSWFSoundStreamFromPath(nullptr), nullptr);
    EXPECT_EQ(newSWFJpegBitmap_fromPath(cutJpeg.c_str()), nullptr);
    EXPECT_EQ(newSWFJpegBitmap_fromPath(cmyk.c_str()), nullptr);
    EXPECT_EQ(newSWFJpegBitmap_fromPath(brokenProgressive.c_str()), nullptr);
    // The same progressive picture loads when whole, so the refusal just before is due to the cut
    // and not to the format.
    test::SwfBitmapPtr wholeProgressive(newSWFJpegBitmap_fromPath(progressive.c_str()));
    EXPECT_TRUE(wholeProgressive);
    EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(cutPng.c_str()), nullptr);
    EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(hugePng.c_str()), nullptr);
    EXPECT_EQ(newSWFSoundStreamFromPath(cutMp3.c_str()), nullptr);
    // Each kind takes only its own files.
    EXPECT_EQ(newSWFJpegBitmap_fromPath(png.c_str()), nullptr);
    EXPECT_EQ(newSWFDBLBitmapData_fromPngFile(jpeg.c_str()), nullptr);
    EXPECT_EQ(newSWFSoundStreamFromPath(jpeg.c_str()), nullptr);

    test::SwfBitmapPtr jpegBitmap(newSWFJpegBitmap_fromPath(jpeg.c_str()));
    test::SwfBitmapPtr pngBitmap(newSWFDBLBitmapData_fromPngFile(png.c_str()));
    test::SwfSoundPtr sound(newSWFSoundStreamFromPath(mp3.c_str()));
    EXPECT_TRUE(jpegBitmap && pngBitmap && sound);
    // A sound cut short in a later frame keeps its whole frames.
    std::string shortened = folder.Join("shortened.mp3");
    test::WriteFile(shortened, mp3Bytes.substr(0, mp3Bytes.size() - 300));
    test::SwfSoundPtr shortSound(newSWFSoundStreamFromPath(shortened.c_str()));
    EXPECT_TRUE(shortSound);
}

// Loads randomly damaged files and carries whatever comes back, an object or null, through to a
// saved movie. The damage may or may not be noticed; either way the save must succeed.
TEST(SwfInputFiles, DamagedFilesNeverBreakTheWriter)
{
    test::TempFolder folder("swf_damaged");
    std::string mp3 = folder.Join("tone.mp3");
    ASSERT_TRUE(test::WriteMp3File(mp3, 22050, 1, 0.3));
    std::string jpeg = folder.Join("baseline.jpg");
    ASSERT_TRUE(test::WriteJpegFile(jpeg, 24, 16));
    std::string progressive = folder.Join("progressive.jpg");
    ASSERT_TRUE(test::WriteJpegFile(progressive, 24, 16, test::JpegKind::PROGRESSIVE));
    std::string png = folder.Join("picture.png");
    std::vector<uint8_t> rgba(8 * 8 * 4);
    // The product wraps in a byte, which gives varied colours and alpha values.
    for (size_t i = 0; i < rgba.size(); i++)
        rgba[i] = static_cast<uint8_t>(i * 37);
    ASSERT_TRUE(test::WritePngFile(png, 8, 8, rgba));

    enum Kind { JPEG, PNG, MP3 };
    struct Source {
        std::string path;
        Kind kind;
    } sources[] = { { jpeg, JPEG }, { progressive, JPEG }, { png, PNG }, { mp3, MP3 } };
    std::string damaged = folder.Join("damaged");
    // The fixed seed makes the same damage come up on each run with the same C library, so a
    // failing round can be repeated.
    srand(2024);
    for (const Source& source : sources) {
        std::string original = test::ReadFile(source.path);
        for (int round = 0; round < 150; round++) {
            std::string bytes = original;
            // Every third round also cuts the file, to anything from 0 bytes to one less than its
            // full length.
            if (round % 3 == 0)
                bytes.resize(static_cast<size_t>(rand()) % bytes.size());
            int flips = 1 + rand() % 8;
            // The cut may have left nothing, and a remainder by a size of 0 is undefined, so an
            // empty file is not touched.
            for (int i = 0; i < flips && !bytes.empty(); i++)
                bytes[static_cast<size_t>(rand()) % bytes.size()] = static_cast<char>(rand() & 0xFF);
            test::WriteFile(damaged, bytes);
            SCOPED_TRACE(source.path + " round " + std::to_string(round));
            test::SwfMoviePtr movie(newSWFMovie());
            if (source.kind == MP3) {
                test::SwfSoundPtr sound(newSWFSoundStreamFromPath(damaged.c_str()));
                // The sound may be null here, which the movie must accept. The handle goes at the
                // end of this block, before the frame is finished and saved.
                SWFMovie_setSoundStream(movie.get(), sound.get());
            } else {
                // The two loaders return different handle types, so the cast gives both branches
                // the common type SWFBitmap.
                test::SwfBitmapPtr bitmap(source.kind == JPEG ? static_cast<SWFBitmap>(newSWFJpegBitmap_fromPath(damaged.c_str()))
                                                              : newSWFDBLBitmapData_fromPngFile(damaged.c_str()));
                test::SwfShapePtr shape(newSWFShape());
                // If the bitmap was refused, no fill is made and a null fill is passed on; the
                // shape is still drawn and added, just without a picture.
                test::SwfFillPtr fill(SWFShape_addBitmapFill(shape.get(), bitmap.get(), 0x41));
                SWFShape_setRightFill(shape.get(), fill.get());
                SWFShape_drawLineTo(shape.get(), 10, 10);
                SWFMovie_add(movie.get(), shape.get());
            }
            SWFMovie_nextFrame(movie.get());
            // A result above 0 is asked for in each round, including those whose input was refused
            // and whose movie has no sound or picture.
            EXPECT_GT(SWFMovie_save(movie.get(), folder.Join("out.swf").c_str(), 1), 0);
        }
    }
}

} // namespace
