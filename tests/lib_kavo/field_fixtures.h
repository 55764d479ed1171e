// Shared by the tests of the field tables: every row of a table at a value no new owner holds
// (channels keyed away from their start), and each row's own written text.
#pragma once

#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <string>

namespace test {

// Keys at frames 12 and 20 with values unlike the channel's start.
inline void AnimateAwayFromStart(AnimChannel& channel)
{
    switch (channel.ChannelType()) {
    case CHANNEL_VAL: {
        auto& numbers = static_cast<AnimVal&>(channel);
        numbers.SetValue(12, numbers.GetValue(0) + 0.375f);
        numbers.SetValue(20, numbers.GetValue(0) + 0.75f);
        break;
    }
    case CHANNEL_BOOL: {
        auto& flags = static_cast<AnimBool&>(channel);
        flags.SetValue(12, !flags.GetValue(0));
        flags.SetValue(20, flags.GetValue(0));
        break;
    }
    case CHANNEL_COLOR: {
        auto& colors = static_cast<AnimColor&>(channel);
        colors.SetValue(12, rgb_color{10, 200, 30, 90});
        colors.SetValue(20, rgb_color{250, 5, 60, 255});
        break;
    }
    case CHANNEL_VEC2: {
        auto& vectors = static_cast<AnimVec2&>(channel);
        vectors.SetValue(12, QV_Vector2(0.25f, -1.5f));
        vectors.SetValue(20, QV_Vector2(2.0f, 3.5f));
        break;
    }
    case CHANNEL_VEC3: {
        auto& vectors = static_cast<AnimVec3&>(channel);
        vectors.SetValue(12, QV_Vector3(0.25f, -1.5f, 4.0f));
        vectors.SetValue(20, QV_Vector3(2.0f, 3.5f, -0.5f));
        break;
    }
    case CHANNEL_STRING: {
        QV_String text;
        text.Set("second");
        static_cast<AnimString&>(channel).SetValue(12, text);
        break;
    }
    default:
        break;
    }
}

// A plain field moved off its value: flags flip, numbers grow, paths and texts are set.
inline void MoveAwayFromStart(const KavoFieldRef& field, const char* keyword)
{
    switch (field.kind) {
    case KavoFieldKind::kFlag:
        *static_cast<bool*>(field.value) = !*static_cast<bool*>(field.value);
        break;
    case KavoFieldKind::kInt:
        *static_cast<int32_t*>(field.value) += 3;
        break;
    case KavoFieldKind::kFloat:
        *static_cast<float*>(field.value) += 0.625f;
        break;
    case KavoFieldKind::kVector2:
        *static_cast<QV_Vector2*>(field.value) = QV_Vector2(1.25f, -2.5f);
        break;
    case KavoFieldKind::kVector3:
        *static_cast<QV_Vector3*>(field.value) = QV_Vector3(1.25f, -2.5f, 0.75f);
        break;
    case KavoFieldKind::kColor: {
        rgb_color& color = *static_cast<rgb_color*>(field.value);
        color = rgb_color{static_cast<uint8_t>(color.r + 40), 7, 200, 99};
        break;
    }
    case KavoFieldKind::kPath:
        static_cast<QV_Path*>(field.value)->Set((std::string("/media/") + keyword + ".dat").c_str());
        break;
    case KavoFieldKind::kText:
        static_cast<QV_String*>(field.value)->Set("a text");
        break;
    case KavoFieldKind::kChannel:
        AnimateAwayFromStart(*static_cast<AnimChannel*>(field.value));
        break;
    // A record's own tests fill it; here it goes through as it is.
    case KavoFieldKind::kRecord:
    case KavoFieldKind::kNone:
        break;
    }
}

// Every row with a field of its own moved off its start.
template <typename Owner, typename Object>
void MoveEveryField(const KavoFieldTable<Owner>& table, Object& owner)
{
    for (const KavoField<Owner>& row : table) {
        if (row.field)
            MoveAwayFromStart(row.field(owner), row.keyword);
    }
}

// The text of the row's field alone, as the table's writer puts it.
template <typename Owner, typename Object>
std::string RowText(const KavoField<Owner>& row, Object& owner)
{
    return WrittenText([&](QV_IoStream& stream) { KavoFields::WriteValue(stream, row.keyword, row.field(owner)); });
}

} // namespace test
