// K_Style: defaults, the style record, brush resolution and the effect setters.
#include "lib_kavo/styles/k_style.h"

#include <cstdint>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_soft.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// The first document versions that store the line caps and the brush tint flag; version 26
// documents were all written with round caps.
constexpr int32_t kLineCapsVersion = 27;
constexpr int32_t kRoundCapsOnlyVersion = 26;
constexpr int32_t kBrushTintVersion = 17;
// Effects are copied through their record at the current version.
constexpr int32_t kCopyVersion = 32;
constexpr int32_t kCopyBufferSize = 128;

} // namespace

// The three effect pointers must be null before the body runs, since SetDefaults ends in
// DestroyEffects, which deletes whatever they hold. fBrush and fBrushIsColor are set here as well
// because SetDefaults leaves them alone.
K_Style::K_Style(int32_t frame)
    : fBrush(nullptr), fBrushMaskImage(nullptr), fBrushTintImage(nullptr), fBrushIsColor(false),
      fFillEffect1(nullptr), fFillEffect2(nullptr), fLineEffect(nullptr)
{
    SetDefaults(frame);
    // Clearing the channels leaves a key at frame 0 beside the one SetDefaults puts at the given
    // frame. For frame 12 the key at 0 goes and the one at 12 stays; for frame 0 the two are the
    // same key, which must be kept.
    if (frame != 0) {
        fFillCol.DeleteKey(0);
        fLineCol.DeleteKey(0);
    }
    fFillCol.SetCurFrame(frame);
    fLineCol.SetCurFrame(frame);
}

K_Style::~K_Style()
{
    KavoObjectDestroyed(this, "K_Style");
    // The palette may still point at a style its document has just destroyed.
    if (KavoGlobals::EditedStyle == this)
        KavoGlobals::EditedStyle = nullptr;
    DestroyEffects();
}

// Deleting a null pointer does nothing, so empty slots need no test. The pointers are nulled
// because SetDefaults and CopyFrom go on using the style afterwards, and a second call must not
// delete the same effects twice.
void K_Style::DestroyEffects()
{
    delete fFillEffect1;
    delete fFillEffect2;
    delete fLineEffect;
    fFillEffect1 = nullptr;
    fFillEffect2 = nullptr;
    fLineEffect = nullptr;
}

K_Style& K_Style::operator=(const K_Style& source)
{
    CopyFrom(source);
    return *this;
}

void K_Style::CopyFrom(const K_Style& source)
{
    // Without this test a copy onto itself would destroy the effects in DestroyEffects and then
    // read them in CopyOfEffect.
    if (&source == this)
        return;
    fName = source.fName;
    fDefineFillCol = source.fDefineFillCol;
    fFillCol.CopyFrom(source.fFillCol);
    fDefineLineWidth = source.fDefineLineWidth;
    fLineWidth = source.fLineWidth;
    fDefineLineCol = source.fDefineLineCol;
    fLineCol.CopyFrom(source.fLineCol);
    fLineCaps = source.fLineCaps;
    fBrushName = source.fBrushName;
    fBrush = source.fBrush;
    fBrushMaskImage = source.fBrushMaskImage;
    fBrushTintImage = source.fBrushTintImage;
    fBrushIsColor = source.fBrushIsColor;
    fBrushAlign = source.fBrushAlign;
    fBrushJitter = source.fBrushJitter;
    fBrushSpacing = source.fBrushSpacing;
    fBrushRandomize = source.fBrushRandomize;
    fBrushTint = source.fBrushTint;
    // The old effects go first, as the assignments below would otherwise lose the only pointers to
    // them. An effect that cannot be copied leaves its slot empty, and the rest of the copy still
    // stands.
    DestroyEffects();
    fFillEffect1 = CopyOfEffect(source.fFillEffect1);
    fFillEffect2 = CopyOfEffect(source.fFillEffect2);
    fLineEffect = CopyOfEffect(source.fLineEffect);
}

// Writing the record leaves the effect's settings as they are, so the source counts as const.
K_ShapeStyle* K_Style::CopyOfEffect(const K_ShapeStyle* effect)
{
    if (!effect)
        return nullptr;
    // The factory counts types from SS_COMMAND_FIRST while StyleType counts from zero, so the two
    // are added here just as in LoadEffect.
    K_ShapeStyle* copy = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + effect->StyleType());
    QV_MemStream stream;
    if (!copy || stream.Open(kCopyBufferSize) != 0) {
        delete copy;
        return nullptr;
    }
    // Set before anything is written, so that the writing and the reading below work at the same
    // version.
    stream.SetVersion(kCopyVersion);
    const_cast<K_ShapeStyle*>(effect)->Save(stream);
    // Save leaves the stream at the end of the record, and Load has to start at its beginning.
    stream.Rewind();
    if (!copy->Load(stream)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void K_Style::SetDefaults(int32_t frame)
{
    fDefineFillCol = true;
    fFillCol.Clear(0);
    fFillCol.SetValue(frame, KavoGlobals::FillCol);
    fDefineLineWidth = true;
    fLineWidth = KavoGlobals::LineWidth;
    fDefineLineCol = true;
    fLineCol.Clear(0);
    fLineCol.SetValue(frame, KavoGlobals::LineCol);
    fLineCaps = 1;
    fBrushName.Set("");
    // ResolveBrush takes a null mask image to mean unbound, so a brush name given after the reset
    // is looked up afresh.
    fBrushMaskImage = nullptr;
    fBrushTintImage = nullptr;
    fBrushAlign = false;
    // One full turn.
    fBrushJitter = 6.2831855f;
    fBrushSpacing = 0.25f;
    fBrushRandomize = true;
    fBrushTint = true;
    // Emptying the slots without destroying the effects would leak them.
    DestroyEffects();
}

// The record runs: name, fill items, line items, the two fill effects, the line effect. Nothing in
// it marks which parts are present, so the flags must match those given to Save. Reading a full
// record with noFill, for example, would take the fill flag for the line width flag.
bool K_Style::Load(QV_IoStream& stream, bool noFill, bool noLine)
{
    // Dropped even when the line part is not read. The brush name decides the binding, and the
    // next ResolveBrush looks it up again.
    fBrushMaskImage = nullptr;
    fBrushTintImage = nullptr;
    // Only the slots of the parts read are emptied: copying just the fill of another style
    // must not take this style's line effect away, nor copying just the line its fill effects.
    if (!noFill) {
        delete fFillEffect1;
        delete fFillEffect2;
        fFillEffect1 = nullptr;
        fFillEffect2 = nullptr;
    }
    if (!noLine) {
        delete fLineEffect;
        fLineEffect = nullptr;
    }
    if (!stream.ReadString(fName))
        return false;
    if (!noFill && !LoadFill(stream))
        return false;
    if (!noLine && !LoadLine(stream))
        return false;
    // LoadEffect does not touch the slot for an empty entry and overwrites it without deleting
    // otherwise, so both cases count on the slots having been emptied above.
    if (!noFill && (!LoadEffect(stream, fFillEffect1) || !LoadEffect(stream, fFillEffect2)))
        return false;
    if (!noLine && !LoadEffect(stream, fLineEffect))
        return false;
    return true;
}

bool K_Style::LoadFill(QV_IoStream& stream)
{
    return stream.ReadBool(fDefineFillCol) && fFillCol.Load(stream, true);
}

bool K_Style::LoadLine(QV_IoStream& stream)
{
    if (!stream.ReadBool(fDefineLineWidth) || !stream.ReadFloat(fLineWidth) || !stream.ReadBool(fDefineLineCol)
        || !fLineCol.Load(stream, true))
        return false;
    // Version 27 and later read the stored value, version 26 gives 1, and version 25 and earlier
    // give 0. The older records hold no caps item, so nothing may be read for them.
    int32_t version = stream.Version();
    if (version >= kLineCapsVersion) {
        if (!stream.ReadInt(fLineCaps))
            return false;
    } else {
        fLineCaps = version == kRoundCapsOnlyVersion ? 1 : 0;
    }
    if (!stream.ReadString(fBrushName) || !stream.ReadBool(fBrushAlign) || !stream.ReadFloat(fBrushJitter)
        || !stream.ReadFloat(fBrushSpacing) || !stream.ReadBool(fBrushRandomize))
        return false;
    // A record of version 16 or earlier ends at the randomize flag. Reading a tint flag there
    // would swallow the start of the next item, the first effect's type.
    if (version < kBrushTintVersion) {
        fBrushTint = true;
        return true;
    }
    return stream.ReadBool(fBrushTint);
}

// A negative type leaves the slot empty. A type the factory does not know, or an effect whose
// record fails, fails the style; the half-read effect is not kept.
bool K_Style::LoadEffect(QV_IoStream& stream, K_ShapeStyle*& slot)
{
    int32_t type;
    if (!stream.ReadInt(type))
        return false;
    if (type < 0)
        return true;
    // Keeps the sum below from overflowing when the stream holds a huge type number.
    if (type > INT32_MAX - SS_COMMAND_FIRST)
        return false;
    K_ShapeStyle* effect = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + type);
    if (!effect)
        return false;
    if (!effect->Load(stream)) {
        delete effect;
        return false;
    }
    // Set only after the whole record was read, so a failure leaves the slot as it was.
    slot = effect;
    return true;
}

// Writes the items in the order Load reads them. Caps and tint are written without a version test,
// so the line part has the layout LoadLine expects from version 27 on.
void K_Style::Save(QV_IoStream& stream, bool noFill, bool noLine)
{
    // Remembered so that the caller gets its own indent back at the end, whatever depth the nested
    // records leave behind.
    int32_t indent = stream.Indent();
    stream.WriteIndent();
    stream.WriteQuoted(fName.Buffer());
    stream.WriteNewline();
    stream.IncreaseIndent();
    if (!noFill) {
        stream.WriteIndent();
        KavoRecordIO::WriteFlag(stream, fDefineFillCol);
        stream.WriteNewline();
        fFillCol.Save(stream, true);
    }
    if (!noLine)
        SaveLine(stream);
    if (!noFill) {
        SaveEffect(stream, fFillEffect1);
        SaveEffect(stream, fFillEffect2);
    }
    if (!noLine)
        SaveEffect(stream, fLineEffect);
    stream.SetIndent(indent < 0 ? 0 : indent);
}

// The order of the items must stay in step with LoadLine, which finds each one by its position
// alone.
void K_Style::SaveLine(QV_IoStream& stream)
{
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fDefineLineWidth);
    stream.WriteSpace();
    stream.WriteFloat(fLineWidth);
    stream.WriteNewline();
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fDefineLineCol);
    stream.WriteNewline();
    fLineCol.Save(stream, true);
    stream.WriteIndent();
    stream.WriteInt(fLineCaps);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteQuoted(fBrushName.Buffer());
    stream.WriteNewline();
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fBrushAlign);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteFloat(fBrushJitter);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteFloat(fBrushSpacing);
    stream.WriteNewline();
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fBrushRandomize);
    stream.WriteNewline();
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fBrushTint);
    stream.WriteNewline();
}

void K_Style::SaveEffect(QV_IoStream& stream, K_ShapeStyle* effect)
{
    stream.WriteIndent();
    // An empty slot still takes an entry, as the entries are told apart by order only. With just
    // the second fill slot taken, the record holds -1 and then that effect's type, and Load puts
    // the effect back into the second slot.
    if (!effect) {
        stream.WriteString("-1");
        stream.WriteNewline();
        return;
    }
    stream.WriteInt(effect->StyleType());
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("\t");
    effect->Save(stream);
    stream.WriteNewline();
}

// Hands out the address of the slot rather than its content, so that the setters can store the new
// effect straight into it.
K_ShapeStyle** K_Style::FreeFillSlot()
{
    if (!fFillEffect1)
        return &fFillEffect1;
    if (!fFillEffect2)
        return &fFillEffect2;
    return nullptr;
}

// The effect is created only once a slot is found, so a call with both slots taken allocates
// nothing. The three setters below work the same way.
void K_Style::SetSoftEdge(float blurRadius)
{
    if (K_ShapeStyle** slot = FreeFillSlot())
        *slot = new SS_Soft(blurRadius);
}

void K_Style::SetShading(float lightAngle, float offset, float blur, rgb_color shadowColor)
{
    if (K_ShapeStyle** slot = FreeFillSlot())
        *slot = new SS_Shaded(lightAngle, offset, blur, shadowColor);
}

void K_Style::SetShadow(float lightAngle, float offset, float blur, rgb_color shadowColor)
{
    if (K_ShapeStyle** slot = FreeFillSlot())
        *slot = new SS_Shadow(lightAngle, offset, blur, shadowColor);
}

void K_Style::SetHalo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly)
{
    if (K_ShapeStyle** slot = FreeFillSlot())
        *slot = new SS_Halo(insetRadius, blurRadius, haloColor, haloOnly);
}

void K_Style::SetStrokeSoftEdge(float blurRadius)
{
    // There is a single line slot, so the new effect displaces the old one instead of looking for
    // room as the fill setters do.
    delete fLineEffect;
    fLineEffect = new SS_Soft(blurRadius);
}

void K_Style::SetStrokeHalo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly)
{
    delete fLineEffect;
    fLineEffect = new SS_Halo(insetRadius, blurRadius, haloColor, haloOnly);
}

// fBrushName stays, and clearing the mask image is what lets ResolveBrush search again.
void K_Style::UnbindBrush()
{
    fBrush = nullptr;
    fBrushMaskImage = nullptr;
    fBrushTintImage = nullptr;
}

// A name without a brush leaves the style unbound, so the next call tries again.
void K_Style::ResolveBrush()
{
    // The mask image, not fBrush, marks a bound style, which makes repeated calls cheap. It also
    // means that a new fBrushName has no effect while the old binding stands: UnbindBrush has to
    // come first.
    if (fBrushName.IsEmpty() || fBrushMaskImage)
        return;
    fBrush = FindBrush(fBrushName.Buffer());
    if (!fBrush)
        return;
    // Both point into the brush record itself and so stay valid as long as the brush does. The
    // mask pointer is never null after this, which ends the search for later calls.
    fBrushMaskImage = &fBrush->fMaskImage;
    fBrushTintImage = &fBrush->fTintImage;
    fBrushIsColor = fBrush->fIsColor;
}
