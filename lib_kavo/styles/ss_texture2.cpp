// SS_Texture2: the image or movie texture's settings and record.
#include "lib_kavo/styles/ss_texture2.h"

SS_Texture2::SS_Texture2() : fFillMode(0) {}

int32_t SS_Texture2::StyleType() const { return SS_TYPE_TEXTURE2; }

bool SS_Texture2::Load(QV_IoStream& stream) { return LoadPathRecord(stream, fPath, fFillMode); }

void SS_Texture2::Save(QV_IoStream& stream) { SavePathRecord(stream, fPath, fFillMode); }

bool SS_Texture2::IsPositionDependent() const { return true; }

bool SS_Texture2::HasEditorPreview() const { return true; }
