// TabbingLayer: a plain layer in which Tab and Shift+Tab move the keyboard focus.
#pragma once

#include "framework/gui/qv_layer.h"

class TabbingLayer : public QV_Layer {
public:
    explicit TabbingLayer(int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);

    bool UsesTabNavigation() override;
};
