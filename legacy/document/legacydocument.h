// LegacyDocument: a document of format 8 to 10 during one conversion, its reader, the current
// text it writes, and the converter the document reader calls for files of those formats.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/rgb_color.h"
#include "legacy/channels/animval.h"
#include "legacy/channels/animvec2.h"
#include "legacy/channels/animvec3.h"
#include "legacy/forward.h"
#include "legacy/layers/kavolayer.h"

// Lives for one conversion: read once, written once (writing adds cycle keys and scales alpha
// values in place), then freed. It keeps no state anywhere else, so conversions may run on
// several threads at once.
struct LegacyDocument {
    static constexpr int32_t kMaxLayers = 128;

    explicit LegacyDocument(const char* path = "");

    // Nothing when the frame is the current one; otherwise every top-level layer moves to it.
    void SetCurFrame(int32_t frame);
    // The latest key among the layers and the camera channels; 0 when nothing is animated.
    int32_t AnimDuration() const;

    bool fFailed;
    int32_t fVersion;
    int32_t fCurFrame;
    QV_Path fPath;
    // One of fLayers (not owned); null without layers.
    kavo_v4::KavoLayer* fCurLayer;
    int32_t fWidth;
    int32_t fHeight;
    float fFps;
    rgb_color fBackColor;
    int32_t fNoiseGrain;
    bool fAllow3D;
    bool fDepthSort;
    bool fDistanceSort;
    bool fDepthOfField;
    float fDofDistance;
    float fDofRange;
    float fDofBlur;
    QV_Path fSoundtrack;
    kavo_v4::AnimVec3 fCameraPosition;
    kavo_v4::AnimVal fCameraScale;
    kavo_v4::AnimVal fCameraRotation;
    kavo_v4::AnimVec2 fCameraPitchYaw;
    // At most 127 top-level layers, bottom first, in file order.
    int32_t fLayerCount;
    std::unique_ptr<kavo_v4::KavoLayer> fLayers[kMaxLayers];
};

// Opens the file read-only (a regular file only) and reads it; the record comes back with
// fFailed set when the path is empty, the file cannot be opened or its reading fails.
std::unique_ptr<LegacyDocument> ReadLegacyDocument(const char* path);
// Reads the header, the document block and the layers from the start of the stream, setting
// the stream's format version as the "version" line gives it (10 without one).
void ReadLegacyDocumentStream(QV_IoStream& stream, LegacyDocument& record);
// The current-format text of version 11; call once per record. Always 0; writing stops at the
// stream's first write error.
int32_t WriteLegacyDocumentAsCurrent(LegacyDocument& record, QV_IoStream& stream);
void FreeLegacyDocument(std::unique_ptr<LegacyDocument> record);

// Installs the converter the document reader uses for files of formats 8 to 10.
void InstallLegacyConverter();
