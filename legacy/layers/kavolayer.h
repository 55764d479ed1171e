// kavo_v4::KavoLayer: the layer of older documents: what every kind shares, and a plain layer of
// its own for a type number no kind takes.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "legacy/channels/animbool.h"
#include "legacy/channels/animcolor.h"
#include "legacy/channels/animval.h"
#include "legacy/channels/animvec2.h"
#include "legacy/forward.h"
#include "lib_kavo/forward.h"

namespace kavo_v4 {

// A layer is read once from its older block, written once as the common lines of the current
// block (writing converts some channels in place and adds cycle keys), then deleted through its
// virtual destructor. The virtual operations keep this order; the group kinds add AddLayer,
// RemoveLayer and InsertLayer after IsMyChild.
class KavoLayer {
public:
    KavoLayer();
    virtual ~KavoLayer();
    KavoLayer(const KavoLayer&) = delete;
    KavoLayer& operator=(const KavoLayer&) = delete;

    virtual void SetDocument(LegacyDocument* document);
    // 0 for a plain layer; the kinds give the current LT_ numbers.
    virtual int32_t LayerType() const;
    // A plain layer writes the block of an empty vector layer; each kind writes its block,
    // calling WriteValues right after its opening line.
    virtual void Save(QV_IoStream& stream);
    // Reads the block up to "end_layer", or to the end of the text.
    virtual bool Load(QV_IoStream& stream);
    virtual void SetCurFrame(int32_t frame);
    // The frame of the latest key among the channels that animate the layer; 0 without any.
    virtual int32_t AnimDuration() const;
    // Re-maps the parent bone once a bone of the parent bone layer, with its descendants, is gone.
    virtual void DeleteParentBone(int32_t bone);
    virtual bool IsMyChild(const KavoLayer* layer) const;

    // One word of the block that is no kind's own keyword. A word that is no keyword skips the
    // rest of its line; false only when a value cannot be read, and what was read before stays.
    bool ReadValue(const char* word, QV_IoStream& stream);
    // The common lines of the current block, each indented by one tab.
    void WriteValues(QV_IoStream& stream);
    // The layer's own transform at the frame, without a document: the camera stands at its
    // default place.
    void GetLayerTransform(int32_t frame, QV_Matrix& matrix) const;
    // From the layer to the document, through every parent.
    void GetFullTransform(int32_t frame, QV_Matrix& matrix) const;

    // -1 while no mode is set; a group sets it on its first child while writing.
    int32_t fMaskingMode;
    // The group that holds the layer (not owned), set by the group's AddLayer or InsertLayer;
    // null at the top level.
    KavoLayer* fParent;
    LegacyDocument* fDocument;
    QV_String fName;
    bool fVisible;
    bool fRenderOnly;
    bool fScaleCompensation;
    bool fRotateToFollow;
    bool fFaceCamera;
    bool fMaskable;
    bool fCameraImmune;
    bool fDofImmune;
    AnimBool fShadowOn;
    AnimVal fShadowAngle;
    AnimVal fShadowOffset;
    AnimVal fShadowBlur;
    AnimVal fShadowExpansion;
    AnimColor fShadowColor;
    AnimBool fShadingOn;
    AnimVal fShadingAngle;
    AnimVal fShadingOffset;
    AnimVal fShadingBlur;
    AnimVal fShadingContraction;
    AnimColor fShadingColor;
    AnimBool fMotionBlurOn;
    AnimVal fMotionBlurFrames;
    AnimVal fMotionBlurSkip;
    // Alpha from 0 to 255, as every older alpha.
    AnimVal fMotionBlurAlphaStart;
    AnimVal fMotionBlurAlphaEnd;
    AnimVal fMotionBlurRadius;
    QV_Path fHsvImage;
    // An index into the parent bone layer's skeleton, -1 for none.
    int32_t fParentBone;
    QV_Vector2 fOrigin;
    AnimVec2 fTranslation;
    AnimVec2 fScale;
    // Radians about z.
    AnimVal fRotation;
    AnimBool fFlipH;
    AnimBool fFlipV;
    AnimVec2 fShear;
    // Radians: x turns about the y axis, y about the x axis.
    AnimVec2 fPerspective;
    AnimVal fBlur;
    AnimVal fAlpha;
    AnimBool fVisibility;
    // The layer's z.
    AnimVal fDepth;
    int32_t fCurFrame;

protected:
    // The skeleton of the parent when that is a bone layer, else null.
    K_Skeleton* ParentSkeleton() const;
    // The kinds' block: own answers for a kind's keywords, every other word goes to ReadValue.
    bool ReadBlock(QV_IoStream& stream, const std::function<OwnKeyword(KavoBlockReader&)>& own);

private:
    // The shadow, shading and motion-blur lines that end WriteValues.
    void WriteEffectLines(QV_IoStream& stream);
    // The turn about y that faces the camera, for the layer placed at (x, z) by placed.
    double CameraTurn(int32_t frame, const QV_Matrix& placed, float x, float z) const;
};

} // namespace kavo_v4
