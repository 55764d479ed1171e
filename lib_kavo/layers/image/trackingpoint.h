// A point that follows a small feature of a movie from frame to frame.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/graphics/forward.h"
#include "lib_kavo/channels/animvec2.h"

class QV_IoStream;

// Positions are picture pixels (x right, y down, origin top left). Each step searches a square
// window around the last position for the patch that best matches the one left behind in the
// previous frame, and keys the found position into fAnimPos.
class TrackingPoint {
public:
    static constexpr int32_t kMaxCompareRadius = 511;

    explicit TrackingPoint(int32_t frame);
    ~TrackingPoint();

    // Every '"' is dropped, so the name can always be written between quotes.
    void SetName(const char* name);
    const QV_String& Name() const { return fName; }
    int32_t StartFrame() const { return fStartFrame; }

    void StartTracking(int32_t frame);
    // One step: current is the new frame's picture, previous the last one's (both 32-bit).
    void Track(int32_t frame, const QV_BaseImage& current, const QV_BaseImage& previous);

    void Save(QV_IoStream& stream);
    // False when a field cannot be read. Velocity, score and failure start afresh.
    bool Load(QV_IoStream& stream);

    // Mean absolute blue, green and red difference of the (2r+1)-square patches centred on
    // (ax, ay) in a and (bx, by) in b, over the pairs that lie inside both pictures; 20 when
    // no pair does.
    static float PatchScore(const QV_PixelBuffer& a, int32_t ax, int32_t ay, const QV_PixelBuffer& b, int32_t bx,
                            int32_t by, int32_t radius);

    bool IsTracking() const { return fTracking; }
    bool HasFailed() const { return fFailed; }
    float VelocityX() const { return fVelocityX; }
    float VelocityY() const { return fVelocityY; }
    float LastScore() const { return fLastScore; }
    int32_t CurrentX() const { return fCurrentX; }
    int32_t CurrentY() const { return fCurrentY; }

    AnimVec2 fAnimPos;
    // Scripts and files may set any value; the search clamps it to 0 .. kMaxCompareRadius.
    int32_t fCompareRadius = 8;
    int32_t fSearchRadius = 16;
    int32_t fLastFrame;
    bool fSelected = false;

private:
    // The search radius held to what a picture of this size can use.
    int32_t EffectiveSearchRadius(const QV_PixelBuffer& picture) const;
    // Whether the break-off test fails a move of (mx, my).
    bool BreaksOff(int32_t moveX, int32_t moveY) const;
    bool HasKeyAt(int32_t frame);
    void Accept(int32_t frame, int32_t x, int32_t y, float score, const QV_PixelBuffer& current);

    QV_String fName;
    int32_t fLastTrackedFrame = -1000000;
    bool fTracking = false;
    int32_t fStartFrame;
    int32_t fReferenceFrame = 0;
    int32_t fStartX = 0, fStartY = 0;
    int32_t fCurrentX = 0, fCurrentY = 0;
    int32_t fReferenceX = 0, fReferenceY = 0;
    float fVelocityX = 0.0f, fVelocityY = 0.0f;
    float fLastScore = -1.0f;
    bool fFailed = false;
};
