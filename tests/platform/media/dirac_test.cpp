// The time stretcher: lengths for each factor, the tone's pitch kept, the start in step with
// the input, channels kept apart, pulls of any size, the end, and what it refuses.
#include "platform/media/dirac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved input handed out through the read callback, counting the calls.
struct Source {
    std::vector<float> samples;
    int32_t channels = 1;
    // Counted in samples, not frames, so a stereo read of 100 frames moves it by 200.
    size_t position = 0;
    int32_t reads = 0;
    int32_t readsAfterEnd = 0;
    bool ended = false;

    // A static member fits the plain function pointer the stretcher takes. The Source itself comes
    // back through the user pointer given to each DiracProcessInterleaved call.
    static int32_t Read(float* destination, int32_t frames, void* user)
    {
        auto* self = static_cast<Source*>(user);
        self->reads++;
        // Tested before the flag can be set below, so the read that first reports the end is not
        // counted as one too many.
        if (self->ended)
            self->readsAfterEnd++;
        const size_t left = (self->samples.size() - self->position) / static_cast<size_t>(self->channels);
        // The last block may be short, which is not yet the end; only a count of zero is.
        const size_t count = std::min(left, static_cast<size_t>(frames));
        std::copy_n(self->samples.begin() + static_cast<std::ptrdiff_t>(self->position),
                    count * static_cast<size_t>(self->channels), destination);
        self->position += count * static_cast<size_t>(self->channels);
        if (count == 0)
            self->ended = true;
        return static_cast<int32_t>(count);
    }
};

std::vector<float> Tone(double seconds, int32_t rate, double frequency, double silentSeconds = 0.0)
{
    std::vector<float> samples(static_cast<size_t>(std::lround(seconds * rate)), 0.0f);
    // The phase is measured from the start of the buffer, not from the end of the silence.
    // Tone(1.5, 44100, 440, 0.5) gives 66150 samples, of which the first 22050 stay zero.
    for (size_t i = static_cast<size_t>(silentSeconds * rate); i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
    return samples;
}

// Everything the stretcher gives, pulled in blocks of the size.
std::vector<float> StretchAll(Source& source, float rate, double factor, int32_t block)
{
    DiracStretcher* stretcher = DiracCreateInterleaved(200, 300, source.channels, rate, Source::Read);
    EXPECT_NE(stretcher, nullptr);
    if (!stretcher)
        return {};
    // The factor is set before the first pull, so it holds for the whole output.
    EXPECT_EQ(DiracSetProperty(kDiracTimeFactor, factor, stretcher), 0);
    std::vector<float> out;
    std::vector<float> chunk(static_cast<size_t>(block * source.channels));
    // The result counts frames, so it is multiplied by the channels to get samples. Only that part
    // of the chunk is kept, since the rest may be left over from an earlier pull.
    for (int32_t got; (got = DiracProcessInterleaved(chunk.data(), block, &source, stretcher)) > 0;)
        out.insert(out.end(), chunk.begin(), chunk.begin() + got * source.channels);
    EXPECT_EQ(DiracProcessInterleaved(chunk.data(), block, &source, stretcher), 0) << "the end stays the end";
    DiracDestroy(stretcher);
    return out;
}

// Upward zero crossings per second over the middle half of a mono signal.
double Frequency(const std::vector<float>& samples, int32_t rate)
{
    // The middle half leaves out the start and the end of the signal. A tone has one upward
    // crossing per period: 88200 samples at 44100 leave 44100 in the middle, one second, and so
    // about 440 crossings. With factor 0.5 only a quarter second is left, where one crossing more
    // or less shifts the result by 4 Hz, still within the tolerance of 10.
    const size_t first = samples.size() / 4, last = samples.size() * 3 / 4;
    int32_t crossings = 0;
    for (size_t i = first + 1; i < last; ++i)
        crossings += samples[i - 1] < 0.0f && samples[i] >= 0.0f;
    return crossings * static_cast<double>(rate) / static_cast<double>(last - first);
}

size_t FirstLoud(const std::vector<float>& samples, float level)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > level)
            return i;
    // Without a loud sample the result is the full length, which puts the onset at the very end
    // and fails the check on it.
    return samples.size();
}

} // namespace

TEST(DiracStretcherTest, TheOutputLastsTheInputTimesTheFactorAtTheTonesOwnPitch)
{
    const struct {
        double factor;
        int32_t rate;
    } cases[] = { { 2.0, 44100 }, { 0.5, 44100 }, { 1.5, 44100 }, { 0.75, 44100 }, { 1.0, 44100 }, { 2.0, 22050 } };
    for (const auto& c : cases) {
        Source source;
        source.samples = Tone(1.0, c.rate, 440.0);
        const std::vector<float> out = StretchAll(source, static_cast<float>(c.rate), c.factor, 8192);
        const double expected = c.factor * static_cast<double>(source.samples.size());
        // One second at 44100 with factor 2 has to give 88200 samples, give or take one.
        EXPECT_NEAR(static_cast<double>(out.size()), expected, 1.0) << c.factor << " at " << c.rate;
        // Merely playing the samples slower would fail here: factor 2 would bring 440 Hz down to
        // 220.
        EXPECT_NEAR(Frequency(out, c.rate), 440.0, 10.0) << c.factor << " at " << c.rate;
        EXPECT_EQ(source.readsAfterEnd, 0) << "the input is not asked again once it ended";
    }
}

TEST(DiracStretcherTest, TheOutputStartsInStepWithTheInput)
{
    // Half a second of silence before the tone: the tone starts at half a second times the factor.
    for (double factor : { 0.5, 1.0, 2.0 }) {
        Source source;
        source.samples = Tone(1.5, 44100, 440.0, 0.5);
        const std::vector<float> out = StretchAll(source, 44100.0f, factor, 8192);
        // The level of 0.1 is a fifth of the tone's peak of 0.5, so faint output ahead of the tone
        // is not taken for its start. With factor 2 the onset is expected at one second.
        const double onset = static_cast<double>(FirstLoud(out, 0.1f)) / 44100.0;
        EXPECT_NEAR(onset, 0.5 * factor, 0.03) << factor;
    }
}

TEST(DiracStretcherTest, ChannelsStayApart)
{
    Source source;
    source.channels = 2;
    const std::vector<float> tone = Tone(1.0, 44100, 440.0);
    // The left channel carries the tone and the right one zeros, so anything heard on the right
    // has leaked from the left.
    for (float sample : tone) {
        source.samples.push_back(sample);
        source.samples.push_back(0.0f);
    }
    const std::vector<float> out = StretchAll(source, 44100.0f, 2.0, 8192);
    // An output without samples would leave both peaks at zero and let the check on the right
    // channel pass for no reason.
    ASSERT_GT(out.size(), 4u);
    float left = 0.0f, right = 0.0f;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        left = std::max(left, std::fabs(out[i]));
        right = std::max(right, std::fabs(out[i + 1]));
    }
    EXPECT_GT(left, 0.3f);
    EXPECT_LT(right, 0.01f);
}

TEST(DiracStretcherTest, PullsOfAnySizeGiveTheSameSamplesAndNeverWritePastTheirEnd)
{
    Source whole;
    whole.samples = Tone(0.5, 44100, 440.0);
    const std::vector<float> reference = StretchAll(whole, 44100.0f, 1.5, 8192);
    for (int32_t block : { 1, 7, 1000 }) {
        Source source;
        source.samples = whole.samples;
        // The floats are compared exactly, so the size of a pull may not influence the processing
        // at all. Each round needs a fresh Source because reading moves its position.
        EXPECT_EQ(StretchAll(source, 44100.0f, 1.5, block), reference) << block;
    }

    // A guard after the requested frames stays untouched.
    Source source;
    source.samples = whole.samples;
    DiracStretcher* stretcher = DiracCreateInterleaved(200, 300, 1, 44100.0f, Source::Read);
    ASSERT_NE(stretcher, nullptr);
    // Each pull asks for 16 mono frames, so the 48 floats behind them must keep a value far
    // outside the tone's range of -0.5 to 0.5.
    std::vector<float> buffer(64, 12345.0f);
    int32_t total = 0;
    for (int32_t got; (got = DiracProcessInterleaved(buffer.data(), 16, &source, stretcher)) > 0;) {
        EXPECT_LE(got, 16);
        total += got;
        EXPECT_TRUE(std::all_of(buffer.begin() + 16, buffer.end(), [](float v) { return v == 12345.0f; }));
    }
    // If the first pull returned 0, the loop would never look at the guard; this rules that out.
    EXPECT_GT(total, 0);
    DiracDestroy(stretcher);
}

TEST(DiracStretcherTest, AnEmptyInputEndsAtOnce)
{
    Source source;
    // StretchAll pulls once in its loop and once more after the end. The first pull learns from
    // the callback that there is no input, and the second must not ask again.
    const std::vector<float> out = StretchAll(source, 44100.0f, 2.0, 8192);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(source.readsAfterEnd, 0);
}

TEST(DiracStretcherTest, BadArgumentsAreRefused)
{
    EXPECT_EQ(DiracCreateInterleaved(200, 300, 0, 44100.0f, Source::Read), nullptr);
    EXPECT_EQ(DiracCreateInterleaved(200, 300, 1, 500.0f, Source::Read), nullptr);
    // Comparisons with NaN are false, so a plain test for a rate that is too low or too high would
    // let it through.
    EXPECT_EQ(DiracCreateInterleaved(200, 300, 1, std::numeric_limits<float>::quiet_NaN(), Source::Read), nullptr);
    EXPECT_EQ(DiracCreateInterleaved(200, 300, 1, 44100.0f, nullptr), nullptr);

    DiracStretcher* stretcher = DiracCreateInterleaved(200, 300, 1, 44100.0f, Source::Read);
    ASSERT_NE(stretcher, nullptr);
    // Both limits belong to the accepted range, while 0.2 and 5.0 fall outside it. An unknown
    // property number is refused even with a good value.
    const struct {
        int32_t property;
        double value;
        int32_t result;
    } properties[] = {
        { kDiracTimeFactor, 2.0, 0 },
        { kDiracTimeFactor, kDiracSmallestFactor, 0 },
        { kDiracTimeFactor, kDiracLargestFactor, 0 },
        { kDiracTimeFactor, 0.0, -1 },
        { kDiracTimeFactor, -1.0, -1 },
        { kDiracTimeFactor, 0.2, -1 },
        { kDiracTimeFactor, 5.0, -1 },
        { kDiracTimeFactor, std::numeric_limits<double>::quiet_NaN(), -1 },
        { 101, 2.0, -1 },
    };
    for (const auto& p : properties)
        EXPECT_EQ(DiracSetProperty(p.property, p.value, stretcher), p.result) << p.property << " " << p.value;
    EXPECT_EQ(DiracSetProperty(kDiracTimeFactor, 2.0, nullptr), -1);

    Source source;
    source.samples = Tone(0.1, 44100, 440.0);
    float out[8];
    // A refused pull returns 0, just as the end does. The read counter below shows that none of
    // the three calls touched the input.
    EXPECT_EQ(DiracProcessInterleaved(nullptr, 8, &source, stretcher), 0);
    EXPECT_EQ(DiracProcessInterleaved(out, 0, &source, stretcher), 0);
    EXPECT_EQ(DiracProcessInterleaved(out, 8, &source, nullptr), 0);
    EXPECT_EQ(source.reads, 0);
    DiracDestroy(stretcher);
    DiracDestroy(nullptr);
}
