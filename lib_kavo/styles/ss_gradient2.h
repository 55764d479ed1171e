// SS_Gradient2: a gradient of any number of colour stops, placed by the shape's effect handles.
#pragma once

#include <memory>
#include <vector>

#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Gradient2 : public K_ShapeStyle {
public:
    // Gradient kinds.
    enum { KIND_LINEAR = 0, KIND_RADIAL = 1, KIND_REFLECTED = 2, KIND_ANGLE = 3 };

    struct ColorStop {
        // Marks the stops the editor works on; never saved.
        bool fSelected = false;
        // 0 .. 1 along the gradient.
        AnimVal fPosition;
        AnimColor fColor;
    };

    // Two stops: opaque white at 0 and opaque black at 1.
    SS_Gradient2();

    int32_t StyleType() const override;
    // Replaces every stop by those read; the stops read before a failure stay.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    bool IsPositionDependent() const override;

    int32_t CountStops() const { return static_cast<int32_t>(fStops.size()); }
    ColorStop* StopAt(int32_t index) const;
    // A new stop at the end with its position and colour keyed at frame 0.
    ColorStop* AddStop(float position, rgb_color color);

    int32_t fKind;
    // Owned.
    std::vector<std::unique_ptr<ColorStop>> fStops;
    // The gradient's alpha limits the shape's alpha.
    bool fAllowTransparency;
    // The frame the stops' channels were last set to; -1 for none.
    int32_t fCachedFrame;
};
