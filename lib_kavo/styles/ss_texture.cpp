// SS_Texture: the image texture's settings and record.
#include "lib_kavo/styles/ss_texture.h"

SS_Texture::SS_Texture() : fFillMode(0) {}

int32_t SS_Texture::StyleType() const { return SS_TYPE_TEXTURE; }

bool SS_Texture::Load(QV_IoStream& stream) { return LoadPathRecord(stream, fPath, fFillMode); }

void SS_Texture::Save(QV_IoStream& stream) { SavePathRecord(stream, fPath, fFillMode); }
