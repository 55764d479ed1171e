// TrackingPoint: starting, one search step per movie frame, and the point's record.
#include "lib_kavo/layers/image/trackingpoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/core/streams/qv_iostream.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Follows a spot through a movie by comparing the patch around its reference position in the
// previous frame with patches around nearby positions in the current one. StartTracking resets the
// state, then Track must be called for each following frame in order, and Accept commits every
// position found. The path is kept as keys in fAnimPos, while whole-pixel copies of the position
// drive the search. Once fFailed is set, Track does nothing until StartTracking or Load clears it.
constexpr float kTinyLength = 1e-6f;
// Positions come from keys a user or a script can set anywhere; held to this range, the
// search arithmetic never overflows.
constexpr int32_t kPositionLimit = 1000000;

int32_t ClampPosition(int32_t value)
{
    return std::clamp(value, -kPositionLimit, kPositionLimit);
}

int32_t ClampPosition(float value)
{
    // NaN is the one value unequal to itself. It would pass through the clamp, and converting it
    // to an integer is undefined.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, static_cast<float>(-kPositionLimit), static_cast<float>(kPositionLimit)));
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, whereas ClampPosition alone cuts the fraction
// off.
int32_t RoundAway(float value)
{
    return ClampPosition(std::round(value));
}

// (0, 1) for a vector too short to have a direction.
void Normalise(float x, float y, float& outX, float& outY)
{
    float length = std::sqrt(x * x + y * y);
    // Also keeps the divisions below away from zero.
    if (length < kTinyLength) {
        outX = 0.0f;
        outY = 1.0f;
        return;
    }
    outX = x / length;
    outY = y / length;
}

void WritePair(QV_IoStream& stream, int32_t a, int32_t b)
{
    stream.WriteSpace();
    stream.WriteInt(a);
    stream.WriteSpace();
    stream.WriteInt(b);
}

} // namespace

// The last frame starts a million frames after the first, so a new point is in practice not
// stopped by Track's check against it.
TrackingPoint::TrackingPoint(int32_t frame) : fLastFrame(frame + 1000000), fStartFrame(frame)
{
    fAnimPos.SetCurFrame(frame);
    fAnimPos.Clear(frame);
}

void TrackingPoint::SetName(const char* name)
{
    fName.Set(name ? name : "");
    // Save writes the name between quotes, so a quote inside it would end the string early when
    // read back.
    fName.RemoveChar('"');
}

void TrackingPoint::StartTracking(int32_t frame)
{
    fTracking = true;
    fLastTrackedFrame = frame;
    fReferenceFrame = frame;
    fAnimPos.SetCurFrame(frame);
    QV_Vector2 value = fAnimPos.GetValue(frame);
    // Pins the position at this frame as a key of its own before the later keys that may have
    // shaped it are deleted.
    fAnimPos.SetValue(frame, value);
    fAnimPos.SetKeyInterp(frame, INTERP_LINEAR, -1.0f, -1.0f);
    fStartX = fCurrentX = fReferenceX = RoundAway(value.x);
    fStartY = fCurrentY = fReferenceY = RoundAway(value.y);
    fVelocityX = fVelocityY = 0.0f;
    // Marks that there is no score yet; scores from PatchScore are not negative.
    fLastScore = -1.0f;
    fFailed = false;

    // Keys of earlier runs go; the user's linear keys, and everything after the first, stay.
    AnimChannel* keys = &fAnimPos;
    // Each pass looks at the first key after the start frame and begins again after a deletion,
    // because the ids shift. With later keys at 11 and 12 not linear, 20 linear and 30 not linear,
    // 11 and 12 go, and 20 ends the loop, so 30 stays.
    for (;;) {
        int32_t doomed = -1;
        for (int32_t id = 0; id < keys->CountKeys(); id++) {
            int32_t when = keys->GetKeyWhen(id);
            if (when <= frame)
                continue;
            if (keys->GetKeyInterpModeByID(id) != INTERP_LINEAR)
                doomed = when;
            break;
        }
        if (doomed < 0)
            break;
        fAnimPos.DeleteKey(doomed);
    }
}

bool TrackingPoint::HasKeyAt(int32_t frame)
{
    // A single frame between two keyed neighbours counts as keyed, so Track takes its interpolated
    // position instead of searching.
    return fAnimPos.HasKey(frame) || (fAnimPos.HasKey(frame - 1) && fAnimPos.HasKey(frame + 1));
}

int32_t TrackingPoint::EffectiveSearchRadius(const QV_PixelBuffer& picture) const
{
    // A window wider than the picture only adds candidates off it; a radius from a script or
    // a file could otherwise make the search loops endless.
    return std::clamp(fSearchRadius, 0, std::max(picture.width, picture.height));
}

bool TrackingPoint::BreaksOff(int32_t moveX, int32_t moveY) const
{
    float speed = std::sqrt(fVelocityX * fVelocityX + fVelocityY * fVelocityY);
    // A point at rest, as on the first step, gives nothing to compare with, so no move is refused.
    if (speed <= kTinyLength)
        return false;
    float move = std::sqrt(static_cast<float>(moveX) * moveX + static_cast<float>(moveY) * moveY);
    // At a speed of 3 pixels a frame, a move of 16 breaks off.
    if (move > 5.0f * speed)
        return true;
    float dot = fVelocityX * moveX + fVelocityY * moveY;
    // A turn back is refused only when it is also long: after a velocity of (8, 0), a move of
    // (-12, 0) breaks off but (-9, 0) does not.
    return dot < 0.0f && move > speed && move > 10.0f;
}

void TrackingPoint::Track(int32_t frame, const QV_BaseImage& current, const QV_BaseImage& previous)
{
    // A skipped or repeated frame is ignored without changing any state.
    if (!fTracking || frame != fLastTrackedFrame + 1 || frame > fLastFrame || fFailed)
        return;
    QV_PixelBuffer now;
    QV_PixelBuffer before;
    current.GetPixelBuffer(now);
    previous.GetPixelBuffer(before);
    // PatchScore steps through the pixels four bytes at a time, so other depths cannot be
    // compared.
    if (now.depth != 32 || before.depth != 32 || !now.pixels || !before.pixels)
        return;

    // Existing keys win over the search. Accept still runs, so velocity and reference follow the
    // keyed path and the search resumes from there.
    if (HasKeyAt(frame)) {
        QV_Vector2 keyed = fAnimPos.GetValue(frame);
        Accept(frame, ClampPosition(keyed.x), ClampPosition(keyed.y), 0.0f, now);
        return;
    }

    int32_t radius = std::clamp(fCompareRadius, 0, kMaxCompareRadius);
    int32_t search = EffectiveSearchRadius(now);
    float dirX = 0.0f, dirY = 0.0f;
    Normalise(fVelocityX, fVelocityY, dirX, dirY);

    // The score to beat is that of the unmoved reference spot, without a direction penalty; if no
    // candidate is strictly lower, the point stays where it is.
    float best = PatchScore(now, fReferenceX, fReferenceY, before, fReferenceX, fReferenceY, radius);
    int32_t bestX = fCurrentX;
    int32_t bestY = fCurrentY;
    // The upper bound is left out: a search radius of 2 tries offsets -2 to 1.
    for (int32_t y = fCurrentY - search; y < fCurrentY + search; y++) {
        for (int32_t x = fCurrentX - search; x < fCurrentX + search; x++) {
            float score = PatchScore(now, x, y, before, fReferenceX, fReferenceY, radius);
            float toX = 0.0f, toY = 0.0f;
            Normalise(static_cast<float>(x - fReferenceX), static_cast<float>(y - fReferenceY), toX, toY);
            // Favours going on in the direction of the last motion: the factor is 1.0 straight
            // ahead, 1.25 sideways and 1.5 backwards, so a score of 8 behind the point counts as
            // 12.
            score *= (0.5f - 0.5f * (toX * dirX + toY * dirY)) * 0.5f + 1.0f;
            if (score < best) {
                best = score;
                bestX = x;
                bestY = y;
            }
        }
    }

    if (BreaksOff(bestX - fCurrentX, bestY - fCurrentY)) {
        fFailed = true;
        return;
    }
    // The key has to be there before Accept, which reads the path at this frame when the point has
    // left the picture.
    fAnimPos.SetValue(frame, QV_Vector2(static_cast<float>(bestX), static_cast<float>(bestY)));
    Accept(frame, bestX, bestY, best, now);
}

void TrackingPoint::Accept(int32_t frame, int32_t x, int32_t y, float score, const QV_PixelBuffer& current)
{
    fLastTrackedFrame = frame;
    // Velocity is the step from the old position, so it must be taken before fCurrentX and
    // fCurrentY are replaced.
    fVelocityX = static_cast<float>(x - fCurrentX);
    fVelocityY = static_cast<float>(y - fCurrentY);
    fCurrentX = x;
    fCurrentY = y;
    // The reference moves along with the point, because the next call compares against this frame
    // as its previous picture.
    if (frame > fReferenceFrame || fFailed) {
        fReferenceFrame = frame;
        fReferenceX = x;
        fReferenceY = y;
    }
    if (current.Contains(x, y)) {
        fFailed = false;
        fLastScore = score;
        return;
    }
    // Off the picture: the last four frames' motion carries on for a thousand frames.
    fFailed = true;
    QV_Vector2 here = fAnimPos.GetValue(frame);
    QV_Vector2 earlier = fAnimPos.GetValue(frame - 4);
    // 250 is 1000 / 4: a point that went from x = 100 to 108 in four frames gets its key at 108 +
    // 2000, which keeps up two pixels a frame.
    fAnimPos.SetValue(frame + 1000, QV_Vector2(here.x + 250.0f * (here.x - earlier.x),
                                               here.y + 250.0f * (here.y - earlier.y)));
}

float TrackingPoint::PatchScore(const QV_PixelBuffer& a, int32_t ax, int32_t ay, const QV_PixelBuffer& b, int32_t bx,
                                int32_t by, int32_t radius)
{
    // Only the rows and columns inside both pictures are walked.
    int32_t rowFirst = std::max({-radius, -ay, -by});
    int32_t rowLast = std::min({radius, a.height - 1 - ay, b.height - 1 - by});
    // Offsets are shared by both patches: at ax = 98 in a picture 100 wide, a radius of 3 is cut
    // to one column on the right for both.
    int32_t columnFirst = std::max({-radius, -ax, -bx});
    int32_t columnLast = std::min({radius, a.width - 1 - ax, b.width - 1 - bx});
    // Without overlap there is nothing to average, and the count below would not be a valid
    // divisor. The fixed score still competes with real ones.
    if (rowFirst > rowLast || columnFirst > columnLast)
        return 20.0f;
    int64_t sum = 0;
    for (int32_t r = rowFirst; r <= rowLast; r++) {
        const uint8_t* pa = a.PixelAt(ax + columnFirst, ay + r);
        const uint8_t* pb = b.PixelAt(bx + columnFirst, by + r);
        for (int32_t c = columnFirst; c <= columnLast; c++, pa += 4, pb += 4)
            sum += std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]);
    }
    // The score is the mean difference per colour channel, with the fourth byte left out: a full
    // patch of radius 1 has 27 values, so a sum of 54 scores 2.0. Dividing by the pixels really
    // compared keeps cut patches on the same scale.
    int64_t count = 3 * static_cast<int64_t>(rowLast - rowFirst + 1) * (columnLast - columnFirst + 1);
    return static_cast<float>(sum) / static_cast<float>(count);
}

// The order of the fields is the format, and Load reads them back in the same order, so the two
// must change together. The compare radius is written twice, and Load reads both.
void TrackingPoint::Save(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteQuoted(fName.Buffer());
    stream.WriteSpace();
    stream.WriteInt(fCompareRadius);
    stream.WriteSpace();
    stream.WriteInt(fSearchRadius);
    stream.WriteSpace();
    stream.WriteInt(fLastFrame);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fSelected);
    stream.WriteSpace();
    stream.WriteInt(fCompareRadius);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fTracking);
    stream.WriteSpace();
    stream.WriteInt(fLastTrackedFrame);
    stream.WriteSpace();
    stream.WriteInt(fStartFrame);
    stream.WriteSpace();
    stream.WriteInt(fReferenceFrame);
    WritePair(stream, fStartX, fStartY);
    WritePair(stream, fCurrentX, fCurrentY);
    WritePair(stream, fReferenceX, fReferenceY);
    stream.WriteNewline();
    fAnimPos.Save(stream, true);
}

// Fields are stored as they are read, so a false return can leave the point partly overwritten.
bool TrackingPoint::Load(QV_IoStream& stream)
{
    QV_String name;
    if (!stream.ReadString(name))
        return false;
    SetName(name.Buffer());
    int32_t* const integers[] = {&fCompareRadius, &fSearchRadius, &fLastFrame};
    for (int32_t* value : integers) {
        if (!ReadFieldValue(stream, *value))
            return false;
    }
    // The second compare radius replaces the first one read above.
    if (!ReadFieldValue(stream, fSelected) || !ReadFieldValue(stream, fCompareRadius) ||
        !ReadFieldValue(stream, fTracking))
        return false;
    int32_t* const rest[] = {&fLastTrackedFrame, &fStartFrame, &fReferenceFrame, &fStartX,     &fStartY,
                             &fCurrentX,         &fCurrentY,   &fReferenceX,     &fReferenceY};
    for (int32_t* value : rest) {
        if (!ReadFieldValue(stream, *value))
            return false;
    }
    // A record can hold any number, so the values are brought into the range the search arithmetic
    // relies on.
    fCompareRadius = std::clamp(fCompareRadius, 0, kMaxCompareRadius);
    for (int32_t* position : {&fStartX, &fStartY, &fCurrentX, &fCurrentY, &fReferenceX, &fReferenceY})
        *position = ClampPosition(*position);
    // Motion and failure are not in the record: a loaded point resumes at rest, so BreaksOff lets
    // its first step pass.
    fVelocityX = fVelocityY = 0.0f;
    fLastScore = -1.0f;
    fFailed = false;
    return fAnimPos.Load(stream, true);
}

TrackingPoint::~TrackingPoint()
{
    KavoObjectDestroyed(this, "TrackingPoint");
}
