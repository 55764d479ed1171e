// Vector, audio and note layers and tracking points as scripts see them (layerkinds_cases.lua),
// on a document with a vector layer, an audio layer playing a WAV the test writes, a note layer
// and an image layer whose sound is the same WAV; the host looks at what scripts cannot.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Ten samples at 10 Hz, three of them beyond 1.001 in magnitude.
const std::vector<float> kSamples = { 0.5f, -0.25f, 1.5f, -2.0f, 0.75f, 1.25f, -1.1f, 0.1f, 0.2f, 0.3f };

struct Host {
    KavoDoc doc;
    std::vector<std::unique_ptr<TrackingPoint>> points;
    std::vector<std::unique_ptr<KavoLayer>> loose;
};
Host* gHost = nullptr;

template <class T>
T* Argument(lua_State* interpreter, int index, const char* type)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, index, type, 0, &error))
        luaL_error(interpreter, "argument %d is no %s", index, type);
    auto* object = static_cast<T*>(tolua_tousertype(interpreter, index, nullptr));
    if (!object)
        luaL_error(interpreter, "argument %d is nil", index);
    return object;
}

MeshLayer* VectorArgument(lua_State* interpreter)
{
    return Argument<MeshLayer>(interpreter, 1, "MeshLayer");
}

AudioLayer* AudioArgument(lua_State* interpreter)
{
    return Argument<AudioLayer>(interpreter, 1, "AudioLayer");
}

// NewVector(): a vector layer of the host's, outside the document.
int NewVector(lua_State* interpreter)
{
    gHost->loose.push_back(std::make_unique<MeshLayer>());
    tolua_pushusertype(interpreter, gHost->loose.back().get(), "MeshLayer");
    return 1;
}

// NewTrackingPoint(frame): a point made at the frame, the host's.
int NewTrackingPoint(lua_State* interpreter)
{
    gHost->points.push_back(std::make_unique<TrackingPoint>(static_cast<int32_t>(luaL_checkinteger(interpreter, 1))));
    tolua_pushusertype(interpreter, gHost->points.back().get(), "TrackingPoint");
    return 1;
}

// MeshPoints(layer): the number of points of the layer's mesh.
int MeshPoints(lua_State* interpreter)
{
    lua_pushinteger(interpreter, VectorArgument(interpreter)->Mesh().GetNumPoints());
    return 1;
}

// TextureCached(layer, "fill" or "line"[, load]): whether the texture holds pixels; with load,
// it gets some.
int TextureCached(lua_State* interpreter)
{
    MeshLayer* layer = VectorArgument(interpreter);
    QV_BaseImage& image = std::string(luaL_checkstring(interpreter, 2)) == "fill" ? layer->fFillTextureImage
                                                                                 : layer->fLineTextureImage;
    if (lua_toboolean(interpreter, 3))
        image.Allocate(2, 2, 32);
    lua_pushboolean(interpreter, image.Width() > 0);
    return 1;
}

// HasProxy(layer[, make]): whether the layer holds its generated 3D layer; with make, it builds
// one in extrusion mode.
int HasProxy(lua_State* interpreter)
{
    MeshLayer* layer = VectorArgument(interpreter);
    if (lua_toboolean(interpreter, 2)) {
        layer->f3DMode = VECTOR3D_EXTRUDE;
        layer->Build3DMesh(true, nullptr);
    }
    lua_pushboolean(interpreter, layer->f3DProxy != nullptr);
    return 1;
}

// SetOptions(layer, n): every 3D option of the layer set from n; Options(layer) lists them.
int SetOptions(lua_State* interpreter)
{
    kavotest::FillOptions(VectorArgument(interpreter)->f3DOptions, static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
    return 0;
}

int Options(lua_State* interpreter)
{
    return kavotest::PushOptions(interpreter, VectorArgument(interpreter)->f3DOptions);
}

// Answers(layer, frame, secondsPerFrame): the layer's own level, stereo position and audio time
// at the frame, and its largest amplitude.
int Answers(lua_State* interpreter)
{
    AudioLayer* layer = AudioArgument(interpreter);
    const auto frame = static_cast<int32_t>(luaL_checkinteger(interpreter, 2));
    const auto seconds = static_cast<float>(luaL_checknumber(interpreter, 3));
    lua_pushnumber(interpreter, layer->GetAudioLevel(frame));
    lua_pushnumber(interpreter, layer->GetStereoPosition(frame));
    lua_pushnumber(interpreter, layer->FrameToAudioTime(frame, seconds));
    lua_pushnumber(interpreter, layer->MaxAmplitude());
    return 4;
}

// HasSound(layer): whether the layer holds a loaded sound.
int HasSound(lua_State* interpreter)
{
    lua_pushboolean(interpreter, AudioArgument(interpreter)->LoadedSound() != nullptr);
    return 1;
}

class LayerKindsTest : public kavotest::KavoScriptTest {
protected:
    test::TempFolder fFolder { "velmo_layerkinds" };
};

TEST_F(LayerKindsTest, ScriptsReachVectorAudioAndNoteLayersAndTrackingPoints)
{
    const std::string wav = fFolder.Join("known.wav");
    ASSERT_TRUE(test::WriteSoundFile(wav, 10, 1, kSamples));
    Host host;
    gHost = &host;
    auto* vector = new MeshLayer;
    vector->Mesh().AddLonePoint(QV_Vector2(0.0f, 0.0f), 0);
    vector->Mesh().AppendPoint(QV_Vector2(1.0f, 0.0f), 0);
    host.doc.AddLayer(vector);
    auto* audio = new AudioLayer;
    host.doc.AddLayer(audio);
    ASSERT_EQ(audio->SetAudioFile(wav.c_str(), false), 0);
    auto* note = new NoteLayer;
    host.doc.AddLayer(note);
    auto* image = new ImageLayer;
    host.doc.AddLayer(image);
    // What loading a movie does with its sound track.
    ASSERT_EQ(image->SetAudioFile(wav.c_str(), false), 0);
    auto* silent = new AudioLayer;
    host.doc.AddLayer(silent);

    kavotest::SetGlobalObject(L(), "Vector", vector, "MeshLayer");
    kavotest::SetGlobalObject(L(), "VectorMesh", &vector->Mesh(), "K_Mesh");
    kavotest::SetGlobalObject(L(), "Audio", audio, "AudioLayer");
    kavotest::SetGlobalObject(L(), "Silent", silent, "AudioLayer");
    kavotest::SetGlobalObject(L(), "Note", note, "NoteLayer");
    kavotest::SetGlobalObject(L(), "Image", image, "ImageLayer");
    kavotest::SetGlobalText(L(), "Wav", wav);
    kavotest::SetGlobalText(L(), "MissingWav", fFolder.Join("missing.wav"));
    kavotest::RunKavoCases(*fState, "layerkinds_cases.lua",
        { { "NewVector", NewVector }, { "NewTrackingPoint", NewTrackingPoint }, { "MeshPoints", MeshPoints },
            { "TextureCached", TextureCached }, { "HasProxy", HasProxy }, { "SetOptions", SetOptions },
            { "Options", Options }, { "Answers", Answers }, { "HasSound", HasSound } });
    Run("collectgarbage('collect')");
    host.loose.clear();
    host.points.clear();
    gHost = nullptr;
}

} // namespace
