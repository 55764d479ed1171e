// The sound file reader fed damaged WAV and FLAC files: every truncation and seeded random edits
// of small valid files, read with and without the movie library. Each read must end with a
// record that either holds no samples or holds exactly as many as it says.
#include "framework/core/application/qv_framework.h"
#include "framework/media/qv_soundfile.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/framework/core/corruptions.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::Corruption;
using test::TempFolder;

// Switches the movie library on or off, and its logging off, for one test.
class MovieLibraryState {
public:
    explicit MovieLibraryState(bool available) : fOldAvailable(QuickTimeAvailable), fOldLevel(av_log_get_level())
    {
        QuickTimeAvailable = available;
        av_log_set_level(AV_LOG_QUIET);
    }
    ~MovieLibraryState()
    {
        QuickTimeAvailable = fOldAvailable;
        av_log_set_level(fOldLevel);
    }

private:
    bool fOldAvailable;
    int fOldLevel;
};

struct ValidSound {
    const char* name;
    int channels;
    int format;
};

const ValidSound kValidSounds[] = {
    { "float_stereo.wav", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT },
    { "pcm16_mono.wav", 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
    { "pcm16_stereo.flac", 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
};

// The bytes of a short valid file: a few cycles of a tone, different in every channel.
std::string ValidSoundBytes(const TempFolder& folder, const ValidSound& sound)
{
    std::vector<float> samples;
    for (int frame = 0; frame < 96; ++frame) {
        for (int channel = 0; channel < sound.channels; ++channel)
            samples.push_back(0.5f * std::sin(frame * 0.3f + channel));
    }
    std::string path = folder.Join(sound.name);
    EXPECT_TRUE(test::WriteSoundFile(path, 8000, sound.channels, samples, sound.format));
    return test::ReadFile(path);
}

// Reads the file and checks that the record is empty or whole, then runs every query over it.
void ReadAndCheck(const std::string& path, bool reverse)
{
    QV_SoundFile sound;
    ASSERT_EQ(QV_SoundFile::Open(path.c_str(), &sound, reverse), &sound);
    if (!sound.fSamples) {
        EXPECT_EQ(sound.fTotalSamples, 0);
        EXPECT_EQ(sound.Duration(), 0.0f);
        return;
    }
    ASSERT_GT(sound.fChannels, 0);
    ASSERT_GT(sound.fFrames, 0);
    ASSERT_LE(sound.fFrames, QV_SoundFile::kMaxFrames);
    ASSERT_EQ(sound.fTotalSamples, sound.fFrames * sound.fChannels);
    // Every sample the record counts must be there to read.
    double sum = 0;
    for (int32_t i = 0; i < sound.fTotalSamples; ++i)
        sum += std::fabs(sound.fSamples[i]);
    EXPECT_FALSE(sum < 0);
    float duration = sound.Duration();
    EXPECT_GE(duration, 0.0f);
    sound.GetAmplitude(0, duration);
    sound.GetRMSAmplitude(0, duration);
    sound.GetMaxAmplitude(duration / 3, duration);
    sound.TimeToSample(duration * 2, true);
}

void ReadEveryCorruption(const ValidSound& valid, bool movieLibrary, uint32_t seed)
{
    MovieLibraryState library(movieLibrary);
    TempFolder folder;
    std::string bytes = ValidSoundBytes(folder, valid);
    ASSERT_FALSE(bytes.empty());
    std::vector<Corruption> inputs = test::Truncations(bytes);
    std::vector<Corruption> edited = test::RandomEdits(bytes, seed, 300);
    inputs.insert(inputs.end(), edited.begin(), edited.end());
    std::string path = folder.Join(std::string("damaged_") + valid.name);
    bool reverse = false;
    for (const Corruption& input : inputs) {
        SCOPED_TRACE(std::string(valid.name) + ", " + input.what);
        test::WriteFile(path, input.bytes);
        ReadAndCheck(path, reverse = !reverse);
    }
}

} // namespace

TEST(HostileSoundFiles, EveryCorruptionOfAWavOrFlacFileReadsToAnEmptyOrWholeRecord)
{
    uint32_t seed = 11;
    for (const ValidSound& valid : kValidSounds)
        ReadEveryCorruption(valid, false, seed++);
}

TEST(HostileSoundFiles, CorruptionsTheSoundLibraryRefusesAreReadSafelyByTheMovieLibrary)
{
    uint32_t seed = 23;
    for (const ValidSound& valid : kValidSounds)
        ReadEveryCorruption(valid, true, seed++);
}

// The movie library reads names such as "file:...", "concat:..." or "http://..." as its own
// protocols; a sound path from a document must only ever name a local file.
TEST(HostileSoundFiles, ANameInTheMovieLibrarysProtocolFormReadsNothing)
{
    MovieLibraryState library(true);
    TempFolder folder;
    ASSERT_FALSE(ValidSoundBytes(folder, kValidSounds[0]).empty());
    std::string path = folder.Join(kValidSounds[0].name);
    QV_SoundFile sound;
    ASSERT_NE(QV_SoundFile::Open(path.c_str(), &sound, false)->fSamples, nullptr);
    const std::vector<std::string> names = { "file:" + path, "concat:" + path + "|" + path,
                                             "subfile,,start,0,end,0,,:" + path, "http://127.0.0.1:9/x.wav" };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QV_SoundFile::Open(name.c_str(), &sound, false);
        EXPECT_EQ(sound.fSamples, nullptr);
    }
}

// Opening a named pipe waits for a writer: a document naming one as its sound once hung the read.
TEST(HostileSoundFiles, APathNamingAPipeIsNoSoundFile)
{
    MovieLibraryState library(true);
    TempFolder folder;
    std::string pipe = folder.Join("pipe.wav");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    test::PipeWatchdog watchdog({ pipe });
    QV_SoundFile sound;
    QV_SoundFile::Open(pipe.c_str(), &sound, false);
    EXPECT_EQ(sound.fSamples, nullptr);
    EXPECT_FALSE(watchdog.Rescued());
}
