// GroupLayer: the group's part of a scene export, and the hand-over to its children.
//
// In HTML5 code every group is a variable made from its number in the document ("g12"), created
// inside its parent's group and given its transform at the first exported frame; animated
// groups also push one row of transform values per frame for the player script.
#include "lib_kavo/layers/group/grouplayer.h"

#include <cstdint>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavohtml5writer.h"

namespace {

constexpr int32_t kHtml5Export = 3;
constexpr const char* kCurrentGroup = "currentGroup";
// The script's outermost group, for a group whose parent names no variable.
constexpr const char* kTopGroup = "topGroup";

} // namespace

void GroupLayer::ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values)
{
    QV_Message ownValues;
    QV_Message& shared = values ? *values : ownValues;
    QV_String parentName;
    if (exportKind == kHtml5Export)
        WriteHtml5Group(stream, shared, parentName);
    for (KavoLayer* child : fLayers)
        child->ExportHTML5(stream, exportKind, &shared);
    if (exportKind == kHtml5Export)
        shared.Set(kCurrentGroup, parentName);
}

void GroupLayer::WriteHtml5Group(QV_IoStream& stream, QV_Message& values, QV_String& parentName)
{
    const int32_t startFrame = values.GetInt("startFrame");
    const int32_t endFrame = values.GetInt("endFrame");
    values.GetStringCopy(kCurrentGroup, parentName);
    // Only names the export made itself go into the code; anything else would break it.
    const char* parent = KavoHtml5Writer::IsIdentifier(parentName.Buffer()) ? parentName.Buffer() : kTopGroup;
    QV_String name("g");
    const int32_t number = document ? document->LayerAbsoluteID(this) : -1;
    if (number >= 0)
        name.AppendInt(number);
    values.Set(kCurrentGroup, name);

    QV_String line(name);
    line.Append(" = ");
    line.Append(parent);
    line.Append(".createGroup();");
    KavoHtml5Writer::WriteLine(stream, line);

    const QV_Vector3 translation = fTranslation.GetValue(startFrame);
    const QV_Vector3 scale = fScale.GetValue(startFrame);
    KavoHtml5Writer::WritePlacement(stream, name, origin.x, origin.y, translation.x, translation.y,
                                    fRotationZ.GetValue(startFrame), scale.x, scale.y);

    if (fTranslation.CountKeys() > 1 || fRotationZ.CountKeys() > 1 || fScale.CountKeys() > 1) {
        line = "elements.push([";
        line.Append(name);
        line.Append(", [");
        // Wide, so that an end frame at the top of the range still ends the loop.
        for (int64_t frame = startFrame; frame <= endFrame; ++frame) {
            const int32_t at = static_cast<int32_t>(frame);
            const QV_Vector3 t = fTranslation.GetValue(at);
            const QV_Vector3 s = fScale.GetValue(at);
            if (frame > startFrame)
                line.Append(", ");
            line.AppendChar('[');
            KavoHtml5Writer::AppendNumbers(line, {t.x, t.y, fRotationZ.GetValue(at), s.x, s.y, origin.x, origin.y});
            line.AppendChar(']');
        }
        line.Append("], null]);");
        KavoHtml5Writer::WriteLine(stream, line);
    }
    stream.WriteNewline();
}
