// kavo_v4::SS_Texture: the quoted path and the fill mode, read and written.
#include "legacy/styles/ss_texture.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace kavo_v4 {

namespace {

// The quoted reader refuses a text that fills its buffer but one byte, so this takes paths of
// up to 511 characters.
constexpr int32_t kPathBufferSize = 513;

} // namespace

int32_t SS_Texture::TypeId() const { return SS_TYPE_TEXTURE; }

bool SS_Texture::Load(QV_IoStream& stream)
{
    char path[kPathBufferSize];
    if (!stream.ReadQuoted(kPathBufferSize, path))
        return false;
    fPath.Set(path);
    return stream.ReadInt(fFillMode);
}

void SS_Texture::Save(QV_IoStream& stream)
{
    stream.WriteQuoted(fPath.Buffer());
    stream.WriteSpace();
    SaveInt(stream, fFillMode);
}

} // namespace kavo_v4
