// KavoDoc: the document written as a scene for outside renderers, in Wavefront OBJ or POV-Ray form.
#include "lib_kavo/document/kavodoc.h"

#include <cmath>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Turns the document into scene text on a stream the caller supplies, with the camera read at the
// current frame. ExportScene checks the mode, lets WritePovPreamble put settings, background,
// camera and light first for a POV-Ray scene, then passes the stream to the layers in list order.
// View and light directions both go through PanTilt, so the light turns with the camera. The block
// helpers share the stream's indent, so an opened block must be closed before the next one starts.
constexpr int32_t kObjScene = 1;
constexpr int32_t kPovScene = 2;
// Both limits are in radians: about 0.25 degrees here and 160 degrees below.
constexpr float kNarrowestView = 0.0043633f;
constexpr float kWidestView = 2.7925270f;
constexpr double kPi = 3.14159265358979323846;

// Turned about x by tilt, then about y by pan.
QV_Vector3 PanTilt(const QV_Vector3& v, float pan, float tilt)
{
    // A positive tilt raises the -z view direction: (0, 0, -5) at a quarter turn becomes (0, 5,
    // 0).
    const float cx = std::cos(tilt), sx = std::sin(tilt);
    const QV_Vector3 r(v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx);
    const float cy = std::cos(pan), sy = std::sin(pan);
    return QV_Vector3(r.x * cy + r.z * sy, r.y, -r.x * sy + r.z * cy);
}

void Line(QV_IoStream& stream, const char* text)
{
    stream.WriteIndent();
    stream.WriteString(text);
    stream.WriteNewline();
}

// The text must bring its own "{"; CloseBlock writes only the matching "}".
void OpenBlock(QV_IoStream& stream, const char* text)
{
    Line(stream, text);
    stream.IncreaseIndent();
}

void CloseBlock(QV_IoStream& stream)
{
    // The indent drops before the brace is written, so the brace lines up with the line that
    // opened the block.
    stream.DecreaseIndent();
    Line(stream, "}");
    stream.WriteNewline();
}

// "<x, y, z>" with the stream's float writer.
void WriteTriple(QV_IoStream& stream, float x, float y, float z)
{
    stream.WriteString("<");
    stream.WriteFloat(x);
    stream.WriteString(", ");
    stream.WriteFloat(y);
    stream.WriteString(", ");
    stream.WriteFloat(z);
    stream.WriteString(">");
}

} // namespace

float KavoDoc::PovCameraAngle(float zoom, float aspect)
{
    // Zoom 1 gives 60 degrees, which a 2:1 frame turns into 120; zoom 2 halves both.
    float fov = static_cast<float>(kPi / 3.0) / zoom;
    // The negated test also catches NaN, which becomes the widest view; a negative zoom ends at
    // the narrowest.
    if (!(fov >= kNarrowestView))
        fov = std::isnan(fov) ? kWidestView : kNarrowestView;
    if (fov > kWidestView)
        fov = kWidestView;
    return static_cast<float>(fov * 180.0 / kPi) * aspect;
}

void KavoDoc::WritePovPreamble(QV_IoStream& stream)
{
    const int32_t w = fWidth, h = fHeight;
    const float aspect = h != 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    QV_String text("// -w");
    // Integer halves: a 1921x1080 frame is offered as -w960 -h540.
    text.AppendInt(w / 2);
    text.Append(" -h");
    text.AppendInt(h / 2);
    Line(stream, text.Buffer());
    text = "// -w";
    text.AppendInt(w);
    text.Append(" -h");
    text.AppendInt(h);
    text.Append(" +a0.3");
    Line(stream, text.Buffer());
    stream.WriteNewline();

    OpenBlock(stream, "global_settings {");
    Line(stream, "charset ascii");
    Line(stream, "ambient_light rgb <3, 3, 3>");
    CloseBlock(stream);

    stream.WriteIndent();
    stream.WriteString("background { color ");
    WriteTriple(stream, fBackColor.r / 255.0f, fBackColor.g / 255.0f, fBackColor.b / 255.0f);
    stream.WriteString(" }");
    stream.WriteNewline();
    stream.WriteNewline();

    const QV_Vector3 track = fCameraTrack.GetValue(fCurFrame);
    const QV_Vector2 panTilt = fCameraPanTilt.GetValue(fCurFrame);
    // The channel keeps tilt in x and pan in y, the reverse of its name.
    const float tilt = panTilt.x, pan = panTilt.y;
    const QV_Vector3 look = track + PanTilt(QV_Vector3(0.0f, 0.0f, -5.0f), pan, tilt);
    OpenBlock(stream, "camera {");
    stream.WriteIndent();
    stream.WriteString("location ");
    WriteTriple(stream, track.x, track.y, track.z);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("look_at ");
    WriteTriple(stream, look.x, look.y, look.z);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("right <");
    // A negative x mirrors POV-Ray's left-handed axes, to suit a camera that looks down -z.
    stream.WriteFloat(-aspect);
    stream.WriteString(", 0, 0>");
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("angle ");
    stream.WriteFloat(PovCameraAngle(fCameraZoom.GetValue(fCurFrame), aspect));
    stream.WriteNewline();
    CloseBlock(stream);

    QV_Vector3 light = PanTilt(QV_Vector3(-1.0f, 1.0f, 2.0f), pan, tilt);
    const float length = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    // Turning keeps the length at the square root of 6, so this never divides by zero; unturned,
    // the result is about (-0.41, 0.41, 0.82).
    light = light * (1.0f / length);
    OpenBlock(stream, "light_source {");
    stream.WriteIndent();
    WriteTriple(stream, light.x, light.y, light.z);
    stream.WriteNewline();
    Line(stream, "color rgb <1, 1, 1>");
    Line(stream, "parallel");
    Line(stream, "point_at <0, 0, 0>");
    CloseBlock(stream);
    stream.WriteNewline();
}

void KavoDoc::ExportScene(QV_IoStream& stream, int32_t mode)
{
    // An unknown mode leaves the stream untouched.
    if (mode != kObjScene && mode != kPovScene)
        return;
    if (mode == kPovScene)
        WritePovPreamble(stream);
    // One record for the whole export: the MTL file and the index bases carry over.
    QV_Message shared;
    for (KavoLayer* layer : fLayers)
        layer->ExportHTML5(stream, mode, &shared);
}
