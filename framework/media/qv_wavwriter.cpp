// QV_WavWriter: 16-bit PCM WAV files through the sound library.
#include "framework/media/qv_wavwriter.h"

#include <sndfile.h>

#include "framework/media/qv_soundfile.h"

// Streams float blocks into a WAV file through one library handle, which Open creates and Close
// releases. Failures during writing gather in fFailed until the next Open, so Close can answer for
// the whole file. Closing here discards that answer; callers who need it must call Close
// themselves.
QV_WavWriter::~QV_WavWriter()
{
    Close();
}

bool QV_WavWriter::Open(const char* path, int32_t channels, int32_t rate)
{
    Close();
    fFailed = false;
    fSamplesWritten = 0;
    if (!path || !*path || channels < 1 || rate < 1)
        return false;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    fFile = OpenSoundLibraryFile(path, SFM_WRITE, &info);
    fChannels = channels;
    // Without it the library wraps loud samples around to the other sign: a click.
    if (fFile)
        sf_command(fFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return fFile != nullptr;
}

bool QV_WavWriter::Write(const float* samples, int64_t frames)
{
    if (!fFile || frames < 0 || (frames > 0 && !samples))
        return false;
    // Dividing the room left avoids overflowing frames * fChannels. With 3 samples left in stereo,
    // 3 / 2 allows one frame; a larger block is refused whole.
    if (frames > (kMostSamples - fSamplesWritten) / fChannels) {
        fFailed = true;
        return false;
    }
    if (frames == 0)
        return true;
    const sf_count_t written = sf_writef_float(fFile, samples, frames);
    fSamplesWritten += written * fChannels;
    if (written != frames)
        fFailed = true;
    return written == frames;
}

bool QV_WavWriter::Close()
{
    if (!fFile)
        return false;
    const bool closed = sf_close(fFile) == 0;
    // Makes a second Close, such as the destructor's, do nothing and return false.
    fFile = nullptr;
    return closed && !fFailed;
}

bool QV_WavWriter::WriteSound(const char* path, const QV_SoundFile& sound)
{
    QV_WavWriter writer;
    if (!writer.Open(path, sound.fChannels, sound.fSampleRate))
        return false;
    const int64_t frames = sound.fChannels > 0 ? sound.fTotalSamples / sound.fChannels : 0;
    // A short write is remembered in the writer and comes back through Close.
    writer.Write(sound.fSamples, frames);
    return writer.Close();
}
