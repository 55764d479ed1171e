// ImageLayer: the image's part of an HTML5 export, a Dojo image with its transform, and the PNG
// file the script loads.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstdint>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavohtml5writer.h"

namespace {

constexpr int32_t kHtml5Export = 3;
constexpr const char* kImagesFolderKey = "/Layers/ImageLayer/Images=Images";
// The script's outermost group, for an image whose group names no variable.
constexpr const char* kTopGroup = "topGroup";

// The picture as name.png in the folder beside the file a file stream writes; nothing for
// other streams or a picture without pixels.
void SavePictureBeside(const QV_BaseImage& picture, QV_IoStream& stream, const char* folder, const QV_String& name)
{
    auto* file = dynamic_cast<QV_FileStream*>(&stream);
    if (picture.Width() <= 0 || !file || !stream.IsFileStream())
        return;
    QV_Path target(QV_Path(file->Path()).Folder());
    target.AppendComponent(folder);
    target.CreateFolder();
    target.AppendComponent(name.Buffer());
    target.Append(".png");
    EnsureImageCodecs();
    SaveImageFile(picture, target.Buffer(), PngFormatIndex, 100);
}

// "[x, y, rotation, scale x, scale y, origin x, origin y]" for every frame of the range.
void AppendFrameRows(QV_String& line, KavoLayer& layer, int32_t startFrame, int32_t endFrame)
{
    // Wide, so that an end frame at the top of the range still ends the loop.
    for (int64_t frame = startFrame; frame <= endFrame; ++frame) {
        const int32_t at = static_cast<int32_t>(frame);
        const QV_Vector3 t = layer.fTranslation.GetValue(at);
        const QV_Vector3 s = layer.fScale.GetValue(at);
        const QV_Vector2 origin = layer.Origin();
        if (frame > startFrame)
            line.Append(", ");
        line.AppendChar('[');
        KavoHtml5Writer::AppendNumbers(line, {t.x, t.y, layer.fRotationZ.GetValue(at), s.x, s.y, origin.x, origin.y});
        line.AppendChar(']');
    }
}

} // namespace

void ImageLayer::ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values)
{
    if (exportKind != kHtml5Export || IsMovieLayer())
        return;
    QV_Message ownValues;
    QV_Message& shared = values ? *values : ownValues;
    const int32_t startFrame = shared.GetInt("startFrame");
    const int32_t endFrame = shared.GetInt("endFrame");
    QV_String groupName;
    shared.GetStringCopy("currentGroup", groupName);
    // Only names the export made itself go into the code; anything else would break it.
    const char* group = KavoHtml5Writer::IsIdentifier(groupName.Buffer()) ? groupName.Buffer() : kTopGroup;
    QV_String name("img");
    const int32_t number = document ? document->LayerAbsoluteID(this) : -1;
    if (number >= 0)
        name.AppendInt(number);

    const char* folder = Localize(kImagesFolderKey);
    SavePictureBeside(fPicture, stream, folder, name);
    // A relative path with '/', which needs no escape in a script string and works on every system.
    QV_String source(folder);
    source.AppendChar('/');
    source.Append(name.Buffer());
    source.Append(".png");

    QV_String line(name);
    line.Append(" = ");
    line.Append(group);
    line.Append(".createImage({src:");
    KavoHtml5Writer::AppendString(line, source.Buffer());
    line.Append(", width:");
    KavoHtml5Writer::AppendNumber(line, fShapeWidth);
    line.Append(", height:");
    KavoHtml5Writer::AppendNumber(line, fShapeHeight);
    line.Append(", x:0, y:0});");
    KavoHtml5Writer::WriteLine(stream, line);

    const QV_Vector3 translation = fTranslation.GetValue(startFrame);
    const QV_Vector3 scale = fScale.GetValue(startFrame);
    KavoHtml5Writer::WritePlacement(stream, name, origin.x, origin.y, translation.x, translation.y,
                                    fRotationZ.GetValue(startFrame), scale.x, scale.y);

    line = name;
    line.Append("_center = dojox.gfx.matrix.multiply(dojox.gfx.matrix.scale(1, -1), ");
    KavoHtml5Writer::AppendMatrixCall(line, "translate", {-fShapeWidth / 2, -fShapeHeight / 2});
    line.Append(");");
    KavoHtml5Writer::WriteLine(stream, line);

    line = name;
    line.Append(".applyTransform(");
    line.Append(name);
    line.Append("_center);");
    KavoHtml5Writer::WriteLine(stream, line);

    if (fTranslation.CountKeys() > 1 || fRotationZ.CountKeys() > 1 || fScale.CountKeys() > 1) {
        line = "elements.push([";
        line.Append(name);
        line.Append(", [");
        AppendFrameRows(line, *this, startFrame, endFrame);
        line.Append("], ");
        line.Append(name);
        line.Append("_center]);");
        KavoHtml5Writer::WriteLine(stream, line);
    }
    stream.WriteNewline();
}
