// kavo_v4::K_ShapeStyle: the base of the shape effects of older documents, and the factory that
// makes one from its type number.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

struct rgb_color;

namespace kavo_v4 {

// An effect reads its fields from the older shape record and writes them as the fields of the
// current effect of the same type number, which reads them from a version-11 document. Nothing
// here draws.
class K_ShapeStyle {
public:
    virtual ~K_ShapeStyle();
    K_ShapeStyle(const K_ShapeStyle&) = delete;
    K_ShapeStyle& operator=(const K_ShapeStyle&) = delete;

    virtual int32_t TypeId() const;
    // False at the first value that cannot be read. The base reads nothing.
    virtual bool Load(QV_IoStream& stream);
    // The base writes nothing.
    virtual void Save(QV_IoStream& stream);
    // The last key frame of the effect's channels; 0 for an effect without channels.
    virtual int32_t AnimDuration() const;

    // A new effect with its defaults for the types 0 to 8; null for any other number. The
    // caller owns it.
    static K_ShapeStyle* CreateStyleOfType(int32_t type);

protected:
    K_ShapeStyle() = default;

    // Each value followed by one blank, as the current effects write theirs.
    static void SaveFloat(QV_IoStream& stream, float value);
    static void SaveInt(QV_IoStream& stream, int32_t value);
    static void SaveFlag(QV_IoStream& stream, bool flag);
    static void SaveColor(QV_IoStream& stream, const rgb_color& color);
};

} // namespace kavo_v4
