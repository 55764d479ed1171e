// QV_AngleWidget: a dial above a number field in degrees, for entering a direction.
#pragma once

#include <cstdint>

#include "framework/gui/widgets/qv_basewidget.h"

class QV_AngleKnob;
class QV_TextControl;

// Turning the dial writes its angle in degrees into the field; typing in the field turns the
// dial at once. Either way the widget sends fMessage. Both parts belong to the view tree.
class QV_AngleWidget : public QV_BaseWidget {
public:
    // A column of the knob and the field, both centred, sized to what they need.
    explicit QV_AngleWidget(int32_t message);
    ~QV_AngleWidget() override;

    // The parts' changes (kPartChanged from the knob, kSecondPartChanged from the field); every
    // other message travels up the view chain.
    void HandleMessage(QV_Message* message) override;

    // Silent: the dial wraps the angle, the field shows it in degrees as given.
    void SetValue(float radians);
    float Value() const;

    int32_t fMessage;
    // Not owned here: the view tree deletes them.
    QV_AngleKnob* fKnob;
    QV_TextControl* fDegrees;
};
