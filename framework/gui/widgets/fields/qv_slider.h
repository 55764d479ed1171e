// QV_Slider: a thumb on a groove that picks an integer of a range, with a tick per value when
// asked, reporting while dragged or once on release.
#pragma once

#include <cstdint>

#include "framework/gui/widgets/qv_basewidget.h"

// A continuous slider sends fMessage on the press and every drag step; a discrete one only on
// the release. The setters are silent.
class QV_Slider : public QV_BaseWidget {
public:
    // (length, StandardWidgetHeight), range 1..10, value 1.
    QV_Slider(int32_t length, bool tickMarks, int32_t message);

    void SetValue(int32_t value);
    void SetRange(int32_t minimum, int32_t maximum);

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // Half the thumb: the margin at each end of the groove.
    int32_t HalfThumb() const { return fThumbSize / 2; }
    int32_t ValueAt(int32_t x, int32_t y) const;
    // Along the slider (x, or y when vertical).
    int32_t ThumbCenter() const;
    // Where the tick of the value lies along the groove.
    int32_t TickPosition(int32_t value) const;
    int32_t GrooveStart() const;
    int32_t GrooveEnd() const;

    bool fVertical;
    bool fTickMarks;
    // Owners set it directly.
    bool fContinuous;
    int32_t fThumbSize;
    int32_t fMessage;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fValue;

private:
    // Where the value lies in the range, 0..1; 0 for an empty range.
    double Fraction(int32_t value) const;
    bool ButtonDown() const { return fLeftDown || fMiddleDown || fRightDown; }
    void Follow(int32_t x, int32_t y);
};
