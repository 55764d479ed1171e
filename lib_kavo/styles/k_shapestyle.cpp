// K_ShapeStyle: the effect base's default operations, the record helpers and the factory table.
#include "lib_kavo/styles/k_shapestyle.h"


#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_rect.h"
#include "lib_kavo/document/kavodoc.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "lib_kavo/styles/ss_gradient.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_sketchy.h"
#include "lib_kavo/styles/ss_soft.h"
#include "lib_kavo/styles/ss_splotchy.h"
#include "lib_kavo/styles/ss_spots.h"
#include "lib_kavo/styles/ss_texture.h"
#include "lib_kavo/styles/ss_texture2.h"

namespace {

// Gives shape effects their default behaviour, shared helpers for reading and writing records, and
// a factory. The factory looks up a command number in a table whose rows each hold a type and a
// function that makes the effect on the heap. The defaults load, save, filter and animate nothing,
// so an effect overrides just what it uses. The default Render leads to FilterImage, which is
// enough for effects that only change pixels, and EditDialog works through editor functions
// installed from outside.
template <typename Effect>
K_ShapeStyle* MakeDefault()
{
    return new Effect();
}

// The splotchy effect has no constructor of its own: whoever creates one sets its settings.
K_ShapeStyle* MakeSplotchy()
{
    SS_Splotchy* effect = new SS_Splotchy();
    effect->fMagnitude = 24;
    effect->fScale = 0.13333334f;
    effect->fMonochrome = true;
    return effect;
}

// One row of the factory's table. Lookup compares the stored type and not the row's position, so a
// new effect needs its own type number and a row here.
struct ShapeStyleKind {
    int32_t type;
    const char* name;
    K_ShapeStyle* (*make)();
};

// One line per effect class, in type order.
const ShapeStyleKind kShapeStyleKinds[] = {
    {SS_TYPE_SHADED, "SS_Shaded", MakeDefault<SS_Shaded>},
    {SS_TYPE_SPLOTCHY, "SS_Splotchy", MakeSplotchy},
    {SS_TYPE_SOFT, "SS_Soft", MakeDefault<SS_Soft>},
    {SS_TYPE_SPOTS, "SS_Spots", MakeDefault<SS_Spots>},
    {SS_TYPE_HALO, "SS_Halo", MakeDefault<SS_Halo>},
    {SS_TYPE_GRADIENT, "SS_Gradient", MakeDefault<SS_Gradient>},
    {SS_TYPE_TEXTURE, "SS_Texture", MakeDefault<SS_Texture>},
    {SS_TYPE_SKETCHY, "SS_Sketchy", MakeDefault<SS_Sketchy>},
    {SS_TYPE_ANGLEDPEN, "SS_AngledPen", MakeDefault<SS_AngledPen>},
    {SS_TYPE_GRADIENT2, "SS_Gradient2", MakeDefault<SS_Gradient2>},
    {SS_TYPE_TEXTURE2, "SS_Texture2", MakeDefault<SS_Texture2>},
    {SS_TYPE_SHADOW, "SS_Shadow", MakeDefault<SS_Shadow>},
    {SS_TYPE_CRAYON, "SS_Crayon", MakeDefault<SS_Crayon>},
};

} // namespace

// Null until an editor record is installed; EditDialog tests for that on each call.
const ShapeStyleEditors* ShapeStyleEditors::Installed = nullptr;

K_ShapeStyle::~K_ShapeStyle() = default;

// 0 is also SS_TYPE_SHADED, so an effect that does not override this would be taken for the shaded
// one, for instance when EditDialog works out its command number.
int32_t K_ShapeStyle::StyleType() const { return 0; }

// Reads nothing and reports success, matching a Save that writes nothing. An effect with a record
// must override both, or the stream position no longer fits.
bool K_ShapeStyle::Load(QV_IoStream&) { return true; }

void K_ShapeStyle::Save(QV_IoStream&) {}

void K_ShapeStyle::FilterImage(QV_PixelBuffer*, QV_Rect, QV_PixelBuffer*, KavoDoc*, float) {}

// Without an image there is nothing to do. Otherwise the call is passed on to FilterImage;
// graphics, bounds, layer, shape and the final-render flag are used only by effects that override
// this.
void K_ShapeStyle::Render(XGraphics*, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox, QV_PixelBuffer* scratch,
                          KavoDoc* document, KavoLayer*, float scale, K_Shape*, bool)
{
    if (!image)
        return;
    // The image holds just the shape's area, so the rectangle keeps its size but starts at zero:
    // 30, 40, 130, 90 becomes 0, 0, 100, 50.
    QV_Rect origin(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    // The scratch copy covers the top-left corner of the work image, as large as the image.
    QV_PixelBuffer corner;
    if (scratch) {
        // Only the description of the buffer is copied; the pixels are still those of scratch,
        // which must be at least as large as the image. The description lives on the stack, so a
        // filter must not keep its address after returning.
        corner = *scratch;
        corner.width = image->width;
        corner.height = image->height;
    }
    FilterImage(image, origin, scratch ? &corner : nullptr, document, scale);
}

void K_ShapeStyle::EditDialog(rgb_color shapeColor, rgb_color backColor, float lineWidth, QV_Wnd* parentWnd,
                              KavoDoc* document)
{
    const ShapeStyleEditors* editors = ShapeStyleEditors::Installed;
    if (!editors || !editors->MakeEditor || !editors->ShowModal)
        return;
    // The command number is the first effect command plus the type, the same sum CreateStyleOfType
    // compares with.
    QV_Dialog* editor =
        editors->MakeEditor(SS_COMMAND_FIRST + StyleType(), this, shapeColor, backColor, lineWidth, parentWnd, document);
    // The window deletes itself while it runs, so the editor pointer must not be used after this
    // line. Without a document the dialog still runs and edits the effect, but there is no undo
    // history or modified mark to update.
    if (!editor || !editors->ShowModal(editor) || !document)
        return;
    document->PrepUndo(nullptr);
    document->SetDirty();
}

int32_t K_ShapeStyle::Duration() const { return 0; }

// Does nothing for an effect without channels. A null channel is skipped, so an index that has
// none at the moment does no harm.
void K_ShapeStyle::SetChannelsFrame(int32_t frame)
{
    for (int32_t i = 0; i < CountChannels(); ++i) {
        if (AnimChannel* channel = Channel(i))
            channel->SetCurFrame(frame);
    }
}

float K_ShapeStyle::Extent() const { return 0.0f; }

bool K_ShapeStyle::IsPositionDependent() const { return false; }

bool K_ShapeStyle::HasEditorPreview() const { return false; }

// Goes together with Channel: an effect that raises the count must also return a channel for each
// index below it, since the base returns null for all of them.
int32_t K_ShapeStyle::CountChannels() const { return 0; }

AnimChannel* K_ShapeStyle::Channel(int32_t) { return nullptr; }

void K_ShapeStyle::GatherMedia(KavoDoc*, const QV_Path&) {}

// Compares the command with each row's number: 10214 is 10203 + 11 and makes a shadow effect,
// while 10202 matches no row and gives null. Each call makes a new effect.
K_ShapeStyle* K_ShapeStyle::CreateStyleOfType(int32_t command)
{
    for (const ShapeStyleKind& kind : kShapeStyleKinds) {
        if (SS_COMMAND_FIRST + kind.type == command)
            return kind.make();
    }
    return nullptr;
}

// The two tabs end the channel's block and set it apart from whatever follows in the record.
void K_ShapeStyle::SaveChannel(QV_IoStream& stream, AnimChannel& channel)
{
    channel.Save(stream, true);
    stream.WriteString("\t\t");
}

// Like the number writers below, this ends its value with a blank, so the next one can follow
// directly.
void K_ShapeStyle::SaveFlag(QV_IoStream& stream, bool flag)
{
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteSpace();
}

void K_ShapeStyle::SaveInt(QV_IoStream& stream, int32_t value)
{
    stream.WriteInt(value);
    stream.WriteSpace();
}

void K_ShapeStyle::SaveFloat(QV_IoStream& stream, float value)
{
    stream.WriteFloat(value);
    stream.WriteSpace();
}

// SaveInt adds the closing blank, so both values end the same way. LoadPathRecord reads them in
// this order, and the two must change together.
void K_ShapeStyle::SavePathRecord(QV_IoStream& stream, const QV_Path& path, int32_t fillMode)
{
    stream.WritePath(path.Buffer());
    stream.WriteSpace();
    SaveInt(stream, fillMode);
}

// The fill mode is read only after the path succeeded. If the fill mode then fails, path may
// already hold the new value, so false means the record as a whole is unusable.
bool K_ShapeStyle::LoadPathRecord(QV_IoStream& stream, QV_Path& path, int32_t& fillMode)
{
    return stream.ReadPath(path) && stream.ReadInt(fillMode);
}

// Reads into a local first, so a failed read leaves the channel as it was; on success the plain
// number becomes its value at frame 0.
bool K_ShapeStyle::LoadNumber(QV_IoStream& stream, AnimVal& channel)
{
    float value;
    if (!stream.ReadFloat(value))
        return false;
    channel.SetValue(0, value);
    return true;
}

// The colour counterpart of LoadNumber, with the same rule: the channel changes only after a
// complete read.
bool K_ShapeStyle::LoadColor(QV_IoStream& stream, AnimColor& channel)
{
    rgb_color color;
    if (!stream.ReadColor(color))
        return false;
    channel.SetValue(0, color);
    return true;
}
