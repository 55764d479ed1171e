// Tracking points: the patch score, following a feature, keyed frames, breaking off, leaving
// the picture, hostile radii and the record.
#include "lib_kavo/layers/image/trackingpoint.h"

#include <algorithm>
#include <string>

#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/channels/interpsetting.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

namespace {

// A grey picture with a 3 x 3 white spot centred on (x, y); x below 0 leaves it out.
class SpotPicture {
public:
    // The flat grey leaves the spot as the only feature, so a patch without it matches any other
    // plain patch equally well, and only the spot can lead a point somewhere definite.
    SpotPicture(int32_t x, int32_t y, int32_t size = 40)
    {
        fImage.Allocate(size, size, 32);
        // The buffer is a view into the image's memory, so what is painted through it below is
        // what Image() hands out.
        fImage.GetPixelBuffer(pixels);
        FillImage(pixels, test::ColorOf(60, 60, 60));
        for (int32_t dy = -1; dy <= 1; dy++) {
            for (int32_t dx = -1; dx <= 1; dx++) {
                // The test is made per pixel, so a spot at the border is cut off rather than
                // written outside the buffer.
                if (pixels.Contains(x + dx, y + dy))
                    std::fill_n(pixels.PixelAt(x + dx, y + dy), 3, static_cast<uint8_t>(250));
            }
        }
    }
    const QV_BaseImage& Image() const { return fImage; }
    QV_PixelBuffer pixels;

private:
    QV_BaseImage fImage;
};

// A point placed on (x, y) at frame 1 and started there.
void Place(TrackingPoint& point, float x, float y)
{
    // The key has to be set first, because StartTracking is given only a frame and finds the
    // point's place in this channel.
    point.fAnimPos.SetValue(1, QV_Vector2(x, y));
    point.StartTracking(1);
}

} // namespace

TEST(TrackingPointScoreTest, PatchesAreScoredOnTheirInsidePixels)
{
    test::FilledImage black(4, 4, 32, test::ColorOf(0, 0, 0));
    // Only blue differs from black, by 30, which spread over three colour channels gives the
    // expected 10.
    test::FilledImage blue(4, 4, 32, test::ColorOf(0, 0, 30, 7));
    struct Case {
        const char* what;
        int32_t ax, ay, bx, by, radius;
        float expected;
    };
    // The score is a mean and not a sum: nine pixel pairs in the first case and a single one in
    // the next two all give 10. In the second case the only offset inside both pictures is (0, 0),
    // which pairs (0, 0) with (3, 3); in the third it is (2, 2), which pairs the same two pixels.
    // The last case has no pair to average and scores 20, worse than the real matches here.
    const Case cases[] = {
        {"same place", 1, 1, 1, 1, 1, 10.0f},
        {"partly outside", 0, 0, 3, 3, 2, 10.0f},
        {"one corner pair", -2, -2, 1, 1, 2, 10.0f},
        {"wholly outside", -10, -10, 1, 1, 2, 20.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TrackingPoint::PatchScore(black.buffer, c.ax, c.ay, blue.buffer, c.bx, c.by, c.radius), c.expected)
            << c.what;
    EXPECT_FLOAT_EQ(TrackingPoint::PatchScore(blue.buffer, 2, 2, blue.buffer, 1, 1, 1), 0.0f) << "alpha is ignored";
}

TEST(TrackingPointTest, AStillFeatureKeepsThePointInPlace)
{
    SpotPicture picture(20, 20);
    TrackingPoint point(1);
    Place(point, 20, 20);
    // Track takes the frame, then the new picture, then the previous one. With the same picture
    // twice, the place where the point already is matches exactly, hence the score of 0.
    point.Track(2, picture.Image(), picture.Image());
    EXPECT_EQ(point.CurrentX(), 20);
    EXPECT_EQ(point.CurrentY(), 20);
    EXPECT_FALSE(point.HasFailed());
    EXPECT_FLOAT_EQ(point.LastScore(), 0.0f);
}

TEST(TrackingPointTest, AMovingFeatureIsFollowedAndKeyed)
{
    SpotPicture before(20, 20);
    SpotPicture after(23, 18);
    TrackingPoint point(1);
    Place(point, 20, 20);
    point.Track(2, after.Image(), before.Image());
    EXPECT_EQ(point.CurrentX(), 23);
    EXPECT_EQ(point.CurrentY(), 18);
    EXPECT_TRUE(point.fAnimPos.HasKey(2));
    EXPECT_FLOAT_EQ(point.fAnimPos.GetValue(2).x, 23.0f);
    // The velocity is the last step in pixels: 23 - 20.
    EXPECT_FLOAT_EQ(point.VelocityX(), 3.0f);
    // Only the next frame tracks: a jump pauses the point.
    point.Track(4, before.Image(), after.Image());
    EXPECT_FALSE(point.fAnimPos.HasKey(4));
}

TEST(TrackingPointTest, AKeyAtTheTrackedFrameMovesThePointWithoutWritingAKey)
{
    SpotPicture picture(20, 20);
    TrackingPoint point(1);
    Place(point, 20, 20);
    // A key that already exists at the tracked frame takes precedence over the search: the spot is
    // at (20, 20), yet the point goes to the key.
    point.fAnimPos.SetValue(2, QV_Vector2(12.9f, 7.6f));
    const int32_t keys = point.fAnimPos.CountKeys();
    point.Track(2, picture.Image(), picture.Image());
    // The position is cut to whole pixels and not rounded: 12.9 becomes 12 and 7.6 becomes 7.
    EXPECT_EQ(point.CurrentX(), 12);
    EXPECT_EQ(point.CurrentY(), 7);
    EXPECT_EQ(point.fAnimPos.CountKeys(), keys);
    EXPECT_FLOAT_EQ(point.LastScore(), 0.0f);
}

TEST(TrackingPointTest, OnlyALaterJumpMuchLongerThanTheLastStepBreaksTheTrack)
{
    // Small patches and window, so that no candidate's patch reaches over the border.
    SpotPicture first(20, 32, 64);
    // The spot moves by 8, then 1, then 10 pixels.
    SpotPicture second(28, 32, 64);
    SpotPicture third(29, 32, 64);
    SpotPicture fourth(39, 32, 64);
    TrackingPoint point(1);
    point.fCompareRadius = 3;
    // A window of 12 reaches all three steps, so the failure at the end comes from the jump itself
    // and not from a spot out of reach. From x = 20, patches reach down to 20 - 12 - 3 = 5, and
    // from 29 up to 29 + 12 + 3 = 44, all inside the 64 pixels.
    point.fSearchRadius = 12;
    Place(point, 20, 32);
    point.Track(2, second.Image(), first.Image());
    EXPECT_FALSE(point.HasFailed()) << "a first step of 8 pixels has no speed to compare with";
    EXPECT_EQ(point.CurrentX(), 28);
    point.Track(3, third.Image(), second.Image());
    EXPECT_FALSE(point.HasFailed());
    EXPECT_EQ(point.CurrentX(), 29);
    const int32_t keys = point.fAnimPos.CountKeys();
    point.Track(4, fourth.Image(), third.Image());
    EXPECT_TRUE(point.HasFailed()) << "10 pixels after a step of 1";
    // On a break the point stays at its last good place and no key is written for the failed
    // frame.
    EXPECT_EQ(point.CurrentX(), 29);
    EXPECT_EQ(point.fAnimPos.CountKeys(), keys);
}

TEST(TrackingPointTest, APointThatLeavesThePictureFailsWithOneExtrapolatedKey)
{
    SpotPicture picture(5, 5, 16);
    TrackingPoint point(1);
    Place(point, 4, 5);
    // The user's keys walk it out to the left, two pixels a frame.
    for (int32_t frame = 2; frame <= 4; frame++) {
        // The keys give x = 2, 0 and -2 for frames 2, 3 and 4, so only the last one is outside the
        // picture.
        point.fAnimPos.SetValue(frame, QV_Vector2(static_cast<float>(4 - 2 * (frame - 1)), 5));
        point.Track(frame, picture.Image(), picture.Image());
    }
    EXPECT_TRUE(point.HasFailed());
    // The extra key lies 1000 frames after the failure at frame 4 and continues the motion of the
    // last four frames, which is why the step is taken 250 times. Frame 0 has no key, so it takes
    // the value of the key at frame 1.
    EXPECT_TRUE(point.fAnimPos.HasKey(1004));
    // q at frame 4 is (-2, 5), at frame 0 (4, 5): 250 * (-6) further on.
    EXPECT_FLOAT_EQ(point.fAnimPos.GetValue(1004).x, -2.0f - 1500.0f);
    EXPECT_FLOAT_EQ(point.fAnimPos.GetValue(1004).y, 5.0f);
}

TEST(TrackingPointTest, HugeRadiiFromScriptsOrFilesStayWithinThePicture)
{
    SpotPicture before(3, 3, 8);
    SpotPicture after(4, 3, 8);
    TrackingPoint point(1);
    Place(point, 3, 3);
    // Added to the position, the two radii would come to 3 + 2^30 + 2^30, which no longer fits
    // into 32 bits. They have to be limited to the picture before any such sum, which also keeps
    // the search short.
    point.fCompareRadius = 1 << 30;
    point.fSearchRadius = 1 << 30;
    point.Track(2, after.Image(), before.Image());
    EXPECT_TRUE(point.fAnimPos.HasKey(2));
    TrackingPoint negative(1);
    Place(negative, 3, 3);
    negative.fCompareRadius = -5;
    negative.fSearchRadius = -5;
    negative.Track(2, after.Image(), before.Image());
    // Negative radii leave no room to search, so the point stays at 3 although the spot has moved
    // to 4.
    EXPECT_EQ(negative.CurrentX(), 3);
}

TEST(TrackingPointTest, KeysFarOffThePictureEndTheTrackWithoutOverflow)
{
    SpotPicture picture(5, 5, 16);
    TrackingPoint point(1);
    Place(point, 5, 5);
    // Converting a float this large to a 32-bit integer is undefined in C++, so the position has
    // to be limited first; the limit is one million either way.
    point.fAnimPos.SetValue(2, QV_Vector2(1e20f, -1e20f));
    point.Track(2, picture.Image(), picture.Image());
    EXPECT_TRUE(point.HasFailed());
    EXPECT_EQ(point.CurrentX(), 1000000);
    EXPECT_EQ(point.CurrentY(), -1000000);
    // Starting again at frame 2 picks up the same far key, and the next frame must fail in the
    // same way rather than overflow.
    point.StartTracking(2);
    point.Track(3, picture.Image(), picture.Image());
    EXPECT_TRUE(point.HasFailed());
}

TEST(TrackingPointTest, StartingDropsEarlierTrackingKeysUpToTheUsersLinearKey)
{
    TrackingPoint point(1);
    point.fAnimPos.SetValue(1, QV_Vector2(1, 1));
    point.fAnimPos.SetValue(5, QV_Vector2(5, 5));
    point.fAnimPos.SetKeyInterp(5, INTERP_SMOOTH, -1, -1);
    point.fAnimPos.SetValue(9, QV_Vector2(9, 9));
    point.fAnimPos.SetKeyInterp(9, INTERP_LINEAR, -1, -1);
    point.fAnimPos.SetValue(12, QV_Vector2(9, 9));
    point.fAnimPos.SetKeyInterp(12, INTERP_SMOOTH, -1, -1);
    // The smooth key at 5 counts as left over from earlier tracking and goes. The linear key at 9
    // stops the deletion, so 12 stays although it is smooth too.
    point.StartTracking(1);
    EXPECT_FALSE(point.fAnimPos.HasKey(5));
    EXPECT_TRUE(point.fAnimPos.HasKey(9));
    EXPECT_TRUE(point.fAnimPos.HasKey(12));
    EXPECT_TRUE(point.IsTracking());
}

TEST(TrackingPointTest, TheRecordRoundTripsAndAReadPointStartsAfresh)
{
    SpotPicture picture(5, 5, 16);
    TrackingPoint point(3);
    point.SetName("Eye \"left\"");
    // Double quotes are dropped from the name because the record encloses it in them; one inside
    // would end the name early when read.
    EXPECT_EQ(std::string(point.Name().Buffer()), "Eye left");
    point.fAnimPos.SetValue(3, QV_Vector2(4, 5));
    point.StartTracking(3);
    point.fSelected = true;
    point.fSearchRadius = 9;
    // This key puts the point outside the picture, so the Track call fails and the record is saved
    // from a point in its failed state.
    point.fAnimPos.SetValue(4, QV_Vector2(-9, 5));
    point.Track(4, picture.Image(), picture.Image());
    ASSERT_TRUE(point.HasFailed());

    const std::string text = test::WrittenText([&point](QV_IoStream& stream) { point.Save(stream); });
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"Eye left\" 8 9 1000003 true 8 true 4 3 4 4 5 -9 5 -9 5");
    QV_MemStream stream;
    test::FillStream(stream, text);
    TrackingPoint read(0);
    ASSERT_TRUE(read.Load(stream)) << stream.ErrorText().Buffer();
    // Failure, velocity and score belong to a running track and start anew after loading; a score
    // of -1 means nothing has been compared yet.
    EXPECT_FALSE(read.HasFailed());
    EXPECT_FLOAT_EQ(read.VelocityX(), 0.0f);
    EXPECT_FLOAT_EQ(read.LastScore(), -1.0f);
    EXPECT_EQ(read.StartFrame(), 3);
    // Writing the loaded point again must give the identical text, which covers the fields that
    // are not checked one by one.
    EXPECT_EQ(test::WrittenText([&read](QV_IoStream& out) { read.Save(out); }), text);

    // The cuts leave an empty stream, break off inside the quoted name, break off inside the
    // number 1000003, and keep the whole first line without what follows. The last shows that the
    // first line alone is not a complete record.
    for (size_t cut : {size_t(0), size_t(5), size_t(20), text.find('\n')}) {
        QV_MemStream broken;
        test::FillStream(broken, text.substr(0, cut));
        TrackingPoint partial(0);
        EXPECT_FALSE(partial.Load(broken)) << cut;
    }
}
