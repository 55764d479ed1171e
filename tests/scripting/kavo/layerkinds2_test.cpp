// Image, group, bone, switch, particle and 3D layers and the 3D options and actor group records
// as scripts see them (layerkinds2_cases.lua), on a document holding each kind: a picture and a
// movie with a sound track made by the test, a switch data file and an OBJ model written by it.
// The host looks at what scripts cannot.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/mesh3d/gorveactorgroup.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/media/platform_soundtrack.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/test_files.h"

#include <tolua++.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Host {
    KavoDoc doc;
};
Host* gHost = nullptr;

using kavotest::Argument;

// Redraw(image): the layer loads its picture again, as its next draw does.
int Redraw(lua_State* interpreter)
{
    Argument<ImageLayer>(interpreter, 1, "ImageLayer")->LoadSource(32, &gHost->doc);
    return 0;
}

// Masking(image): the number of masking points, then the last one's x, y, tolerance and flag.
int Masking(lua_State* interpreter)
{
    auto* layer = Argument<ImageLayer>(interpreter, 1, "ImageLayer");
    const int32_t count = layer->CountMaskingPoints();
    lua_pushinteger(interpreter, count);
    if (count == 0)
        return 1;
    const MaskingPoint& last = layer->MaskingPointAt(count - 1);
    lua_pushnumber(interpreter, last.position.x);
    lua_pushnumber(interpreter, last.position.y);
    lua_pushinteger(interpreter, last.tolerance);
    lua_pushboolean(interpreter, last.restore);
    return 5;
}

// ParticleState(layer): the number of slots and a sum over every slot's position, which changes
// whenever the particles are run again with other settings.
int ParticleState(lua_State* interpreter)
{
    auto* layer = Argument<ParticleLayer>(interpreter, 1, "ParticleLayer");
    double sum = 0.0;
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
        const Particle* particle = layer->ParticleAt(i);
        sum += (i + 1) * (particle->pos.x + 3.0 * particle->pos.y);
    }
    lua_pushinteger(interpreter, layer->CountParticleSlots());
    lua_pushnumber(interpreter, sum);
    return 2;
}

Mesh3DOptions& OptionsOf(lua_State* interpreter)
{
    return Argument<Mesh3DLayer>(interpreter, 1, "Mesh3DLayer")->f3DOptions;
}

// SetOptions(layer, n): every 3D option of the layer set from n; Options(layer) lists them.
int SetOptions(lua_State* interpreter)
{
    kavotest::FillOptions(OptionsOf(interpreter), static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
    return 0;
}

int Options(lua_State* interpreter)
{
    return kavotest::PushOptions(interpreter, OptionsOf(interpreter));
}

// ModelCounts(layer): the numbers of points and faces of the 3D layer's mesh.
int ModelCounts(lua_State* interpreter)
{
    auto* layer = Argument<Mesh3DLayer>(interpreter, 1, "Mesh3DLayer");
    lua_pushinteger(interpreter, layer->fMesh.CountPoints());
    lua_pushinteger(interpreter, layer->fMesh.CountFaces());
    return 2;
}

KavoLayer* Named(KavoLayer* layer, const char* name)
{
    layer->name = name;
    return layer;
}

class LayerKinds2Test : public kavotest::KavoScriptTest {
protected:
    // A 10 fps movie of ten 4 x 4 frames whose sound is loud in its first half and silent in
    // its second.
    std::string MovieWithSound()
    {
        const std::string path = fFolder.Join("clip.avi");
        EXPECT_TRUE(test::WriteNumberedAvi(path, 10, 10));
        std::vector<int16_t> samples(8000, 0);
        for (size_t i = 0; i < 4000; ++i)
            samples[i] = static_cast<int16_t>(i % 2 ? 20000 : -20000);
        Platform::SoundTrack track;
        track.channels = 1;
        track.sampleRate = 8000;
        track.blockAlign = 2;
        track.bytesPerSecond = 16000;
        track.bitsPerSample = 16;
        track.data = reinterpret_cast<const uint8_t*>(samples.data());
        track.bytes = samples.size() * 2;
        EXPECT_TRUE(Platform::AddSoundTrack(path.c_str(), track));
        return path;
    }
    std::string WriteText(const char* name, const std::string& text)
    {
        const std::string path = fFolder.Join(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    test::TempFolder fFolder { "velmo_layerkinds2" };
};

TEST_F(LayerKinds2Test, ScriptsReachImageGroupBoneSwitchParticleAnd3DLayers)
{
    // The movie's sound is read through the movie library.
    test::ScopedQuickTime quickTime(true);
    Host host;
    gHost = &host;
    host.doc.SetShape(320, 240);
    host.doc.SetFps(24.0f);
    const std::string png = fFolder.Join("still.png");
    ASSERT_TRUE(test::WritePng(png, 8, 6, test::ColorOf(200, 10, 10), 2, 2, test::ColorOf(0, 0, 250)));

    auto* still = new ImageLayer;
    host.doc.AddLayer(Named(still, "still"));
    ASSERT_EQ(still->SetSourceImage(png.c_str()), 0);
    auto* other = new ImageLayer;
    host.doc.AddLayer(Named(other, "other"));
    ASSERT_EQ(other->SetSourceImage(png.c_str()), 0);
    auto* empty = new ImageLayer;
    host.doc.AddLayer(Named(empty, "empty"));
    auto* movie = new ImageLayer;
    host.doc.AddLayer(Named(movie, "movie"));
    ASSERT_EQ(movie->SetSourceImage(MovieWithSound().c_str()), 0);

    // group: a (z 0.5), b (z -0.5), c (z 0) and the subgroup inner holding deep.
    auto* group = new GroupLayer;
    host.doc.AddLayer(Named(group, "group"));
    const float depths[3] = { 0.5f, -0.5f, 0.0f };
    const char* names[3] = { "a", "b", "c" };
    for (int i = 0; i < 3; ++i) {
        KavoLayer* child = Named(new MeshLayer, names[i]);
        child->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, depths[i]));
        group->AddLayer(child);
    }
    auto* inner = new GroupLayer;
    group->AddLayer(Named(inner, "inner"));
    KavoLayer* deep = Named(new MeshLayer, "deep");
    inner->AddLayer(deep);
    KavoLayer* outside = Named(new MeshLayer, "outside");
    host.doc.AddLayer(outside);

    auto* bone = new BoneLayer;
    host.doc.AddLayer(Named(bone, "bone"));
    bone->Skeleton()->AddBone(0);
    auto* sw = new SwitchLayer;
    host.doc.AddLayer(Named(sw, "switch"));
    sw->AddLayer(Named(new MeshLayer, "AI"));
    sw->AddLayer(Named(new MeshLayer, "MBP"));
    auto* particles = new ParticleLayer;
    host.doc.AddLayer(Named(particles, "particles"));
    particles->AddLayer(Named(new MeshLayer, "spark"));
    auto* model = new Mesh3DLayer;
    host.doc.AddLayer(Named(model, "model"));
    auto* model2 = new Mesh3DLayer;
    host.doc.AddLayer(Named(model2, "model2"));
    host.doc.SetCurFrame(12);

    GorveActorGroup actors;
    ScriptInterface si(&host.doc, nullptr);
    kavotest::SetGlobalObject(L(), "Doc", &host.doc, "KavoDoc");
    kavotest::SetGlobalObject(L(), "Still", still, "ImageLayer");
    kavotest::SetGlobalObject(L(), "Other", other, "ImageLayer");
    kavotest::SetGlobalObject(L(), "Empty", empty, "ImageLayer");
    kavotest::SetGlobalObject(L(), "Movie", movie, "ImageLayer");
    kavotest::SetGlobalObject(L(), "Group", group, "GroupLayer");
    kavotest::SetGlobalObject(L(), "Inner", inner, "GroupLayer");
    kavotest::SetGlobalObject(L(), "Deep", deep, "KavoLayer");
    kavotest::SetGlobalObject(L(), "Outside", outside, "KavoLayer");
    kavotest::SetGlobalObject(L(), "Bone", bone, "BoneLayer");
    kavotest::SetGlobalObject(L(), "BoneSkeleton", bone->Skeleton(), "K_Skeleton");
    kavotest::SetGlobalObject(L(), "Switch", sw, "SwitchLayer");
    kavotest::SetGlobalObject(L(), "SwitchSkeleton", sw->Skeleton(), "K_Skeleton");
    kavotest::SetGlobalObject(L(), "SwitchKeys", &sw->fSwitchKeys, "AnimString");
    kavotest::SetGlobalObject(L(), "Particles", particles, "ParticleLayer");
    kavotest::SetGlobalObject(L(), "Activation", &particles->fParticleActivation, "AnimBool");
    kavotest::SetGlobalObject(L(), "Model", model, "Mesh3DLayer");
    kavotest::SetGlobalObject(L(), "Model2", model2, "Mesh3DLayer");
    kavotest::SetGlobalObject(L(), "Actors", &actors, "GorveActorGroup");
    kavotest::SetGlobalObject(L(), "SI", &si, "ScriptInterface");
    kavotest::SetGlobalText(L(), "SwitchFile", WriteText("lips.dat", "KavoSwitch1\n1 MBP\n7 AI\n"));
    kavotest::SetGlobalText(L(), "ForeignFile", WriteText("other.dat", "NotASwitchFile\n1 AI\n"));
    kavotest::SetGlobalText(L(), "ObjFile", WriteText("box.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n"));
    kavotest::RunKavoCases(*fState, "layerkinds2_cases.lua",
        { { "Redraw", Redraw }, { "Masking", Masking }, { "ParticleState", ParticleState }, { "SetOptions", SetOptions },
            { "Options", Options }, { "ModelCounts", ModelCounts } });
    Run("collectgarbage('collect')");
    gHost = nullptr;
}

} // namespace
