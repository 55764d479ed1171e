// The numbers that the module KAVO gives scripts as constants, under the names they have there.
// Most are the document model's own enumerators; these are the rest.
#pragma once

#include "framework/graphics/filters/imageblendmodes.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3doptions.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/gui/qv_simpledialog.h"

namespace kavoconstants {

// Image sampling of image layers.
enum { SM_NEAREST = 0, SM_BILINEAR = 1 };

// The point curvature presets as floats, which scripts see widened.
constexpr float SMOOTH = K_Curve::SMOOTH;
constexpr float PEAKED = K_Curve::PEAKED;

} // namespace kavoconstants

// Only the binding's own file includes this header.
using namespace kavoconstants;
