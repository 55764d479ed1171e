// QV_ScrollBar: a self-drawn scroll bar with two arrows, a track and a dragged thumb, which
// repeats its step while an arrow or the track is held.
#pragma once

#include <cstdint>

#include "framework/gui/widgets/qv_basewidget.h"

// The bar keeps fValue within fMinimum..fMaximum after every operation and reports changes the
// user makes with SendWhat(fMessage). Without a target the message goes to the parent view
// (else the layer); the repeat tick stays with the bar.
class QV_ScrollBar : public QV_BaseWidget {
public:
    // Part codes, bit values; 0 is none.
    enum {
        PART_ARROW_BEFORE = 1,
        PART_ARROW_AFTER = 2,
        PART_THUMB = 4,
        PART_TRACK_BEFORE = 8,
        PART_TRACK_AFTER = 16,
    };

    // Vertical bars are (StandardScrollBarWidth, length), horizontal ones the other way round.
    QV_ScrollBar(bool vertical, int32_t length, int32_t message, int32_t followFlags);
    // A running repeat timer stops with the bar.
    ~QV_ScrollBar() override;

    // Silent: no message.
    void SetValue(int32_t value);
    // The range becomes 0..maximum; silent.
    void SetMaximum(int32_t maximum);
    // 0 clamped to the range; sends fMessage.
    void Reset();

    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // A bar disabled while held lets go: the repeat stops and nothing shows pressed.
    void EnabledChanged(bool enabled) override;
    void Draw(QV_Graphics& graphics) override;

    // Geometry along the bar (y when vertical, x otherwise), view coordinates.
    int32_t Thickness() const;
    int32_t Length() const;
    // The range of the thumb's centre.
    int32_t TrackStart() const;
    int32_t TrackEnd() const;
    int32_t ThumbCenter() const;
    int32_t ThumbStart() const { return ThumbCenter() - Thickness(); }
    int32_t ThumbEnd() const { return ThumbCenter() + Thickness() - 1; }
    int32_t PartAt(int32_t x, int32_t y) const;
    int32_t ValueAt(int32_t x, int32_t y) const;
    // The part drawn pressed: the pressed one while the pointer is still over it, else 0.
    int32_t ShownPressedPart() const { return fHoverPart == fPressedPart ? fPressedPart : 0; }

    bool fVertical;
    int32_t fPressedPart;
    int32_t fHoverPart;
    int32_t fLastX;
    int32_t fLastY;
    int32_t fRepeatTimer;
    int32_t fMessage;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fValue;
    // Owners set the steps directly.
    int32_t fArrowStep;
    int32_t fPageStep;

private:
    void Tick();
    void StopRepeat();
    int32_t Clamped(int32_t value) const;

    // The window that runs the repeat timer, found again by its id in case it went first.
    uint32_t fTimerWindowId;
};

// StandardWidgetHeight x 0.889, kept as a float and rounded half away from zero.
int32_t StandardScrollBarWidth();
