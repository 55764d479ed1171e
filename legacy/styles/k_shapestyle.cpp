// kavo_v4::K_ShapeStyle: the base's empty operations, the value writers and the factory table.
#include "legacy/styles/k_shapestyle.h"

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/rgb_color.h"
#include "legacy/styles/ss_angledpen.h"
#include "legacy/styles/ss_gradient.h"
#include "legacy/styles/ss_halo.h"
#include "legacy/styles/ss_shaded.h"
#include "legacy/styles/ss_sketchy.h"
#include "legacy/styles/ss_soft.h"
#include "legacy/styles/ss_splotchy.h"
#include "legacy/styles/ss_spots.h"
#include "legacy/styles/ss_texture.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// Creates shape effects from their type numbers and holds the defaults and value writers that the
// effect classes share. CreateStyleOfType searches a table pairing each number with an instance of
// Make, which allocates that class; the writers end each value with a blank, so a derived Save can
// simply call them in field order.
template <typename Effect>
K_ShapeStyle* Make()
{
    return new Effect();
}

struct ShapeStyleKind {
    int32_t type;
    K_ShapeStyle* (*make)();
};

// One line per effect class, in type order; the later effect types came after these documents.
const ShapeStyleKind kShapeStyleKinds[] = {
    {0, Make<SS_Shaded>},   {1, Make<SS_Splotchy>}, {2, Make<SS_Soft>},
    {3, Make<SS_Spots>},    {4, Make<SS_Halo>},     {5, Make<SS_Gradient>},
    {6, Make<SS_Texture>},  {7, Make<SS_Sketchy>},  {8, Make<SS_AngledPen>},
};

} // namespace

K_ShapeStyle::~K_ShapeStyle() = default;

// The table gives 0 to SS_Shaded, so a derived class that does not override this reports that
// number.
int32_t K_ShapeStyle::TypeId() const { return 0; }

// Success without reading, so an effect that has no fields does not fail its record.
bool K_ShapeStyle::Load(QV_IoStream&) { return true; }

void K_ShapeStyle::Save(QV_IoStream&) {}

int32_t K_ShapeStyle::AnimDuration() const { return 0; }

K_ShapeStyle* K_ShapeStyle::CreateStyleOfType(int32_t type)
{
    // Matches by the stored number and not by position: 4 makes an SS_Halo, while -1 or 9 matches
    // no line and ends in null.
    for (const ShapeStyleKind& kind : kShapeStyleKinds) {
        if (kind.type == type)
            return kind.make();
    }
    return nullptr;
}

void K_ShapeStyle::SaveFloat(QV_IoStream& stream, float value)
{
    stream.WriteFloat(value);
    stream.WriteSpace();
}

void K_ShapeStyle::SaveInt(QV_IoStream& stream, int32_t value)
{
    stream.WriteInt(value);
    stream.WriteSpace();
}

void K_ShapeStyle::SaveFlag(QV_IoStream& stream, bool flag)
{
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteSpace();
}

void K_ShapeStyle::SaveColor(QV_IoStream& stream, const rgb_color& color)
{
    stream.WriteColor(color);
    stream.WriteSpace();
}

} // namespace kavo_v4
