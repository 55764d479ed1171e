// ActionLayer: the actions window's layer: a row of four picture buttons above the list.
#pragma once

#include <cstdint>

#include "framework/gui/qv_layer.h"

class ActionList;
class QV_Button;

class ActionLayer : public QV_Layer {
public:
    enum { NEW_ACTION, INSERT_REFERENCE, INSERT_COPY, DELETE_ACTION, BUTTON_COUNT };

    ActionLayer(int32_t width, int32_t height);

    // The tab background, then the views.
    void RenderViews() override;

    // Owned by the layer as its views.
    QV_Button* Button(int32_t index) const { return fButtons[index]; }
    ActionList* List() const { return fList; }

private:
    QV_Button* fButtons[BUTTON_COUNT] = {};
    ActionList* fList = nullptr;
};
