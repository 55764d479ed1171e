// SS_Gradient2: the multi-stop gradient's settings and record.
#include "lib_kavo/styles/ss_gradient2.h"

#include "framework/core/streams/qv_iostream.h"

namespace {

// The first document version that stores the allow-transparency flag.
constexpr int32_t kTransparencyVersion = 28;

} // namespace

SS_Gradient2::SS_Gradient2() : fKind(KIND_LINEAR), fAllowTransparency(false), fCachedFrame(-1)
{
    fStops.reserve(4);
    AddStop(0.0f, rgb_color{255, 255, 255, 255});
    AddStop(1.0f, rgb_color{0, 0, 0, 255});
}

int32_t SS_Gradient2::StyleType() const { return SS_TYPE_GRADIENT2; }

bool SS_Gradient2::IsPositionDependent() const { return true; }

SS_Gradient2::ColorStop* SS_Gradient2::StopAt(int32_t index) const
{
    if (index < 0 || index >= CountStops())
        return nullptr;
    return fStops[index].get();
}

SS_Gradient2::ColorStop* SS_Gradient2::AddStop(float position, rgb_color color)
{
    fStops.push_back(std::make_unique<ColorStop>());
    ColorStop* stop = fStops.back().get();
    stop->fPosition.SetValue(0, position);
    stop->fColor.SetValue(0, color);
    return stop;
}

// Stops are made one by one as their blocks arrive, so a broken count costs nothing before
// the first block that is missing.
bool SS_Gradient2::Load(QV_IoStream& stream)
{
    fStops.clear();
    fCachedFrame = -1;
    if (!stream.ReadInt(fKind))
        return false;
    fAllowTransparency = false;
    if (stream.Version() >= kTransparencyVersion && !stream.ReadBool(fAllowTransparency))
        return false;
    int32_t count;
    if (!stream.ReadInt(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        fStops.push_back(std::make_unique<ColorStop>());
        ColorStop& stop = *fStops.back();
        if (!stop.fPosition.Load(stream, true) || !stop.fColor.Load(stream, true))
            return false;
    }
    return true;
}

void SS_Gradient2::Save(QV_IoStream& stream)
{
    SaveInt(stream, fKind);
    SaveFlag(stream, fAllowTransparency);
    stream.WriteInt(CountStops());
    stream.WriteNewline();
    for (const std::unique_ptr<ColorStop>& stop : fStops) {
        SaveChannel(stream, stop->fPosition);
        SaveChannel(stream, stop->fColor);
    }
}
