// A back end that writes every pure operation it receives, with its arguments, into a text
// trace, one line each, and answers the options and queries a test sets. Each line starts with
// the pass, sub-pass and stage at the call ("p0.1 s1": pass 0, sub-pass 1, wire stage); materials appear by internal name ("-" for none,
// "scene" and "control" for the scene's own two).
#pragma once

#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtedge.h"
#include "vantor/vtgeom.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawoptions.h"

#include <cstdio>
#include <string>

namespace test {

// Operations not overridden here fall through to the empty bodies of the null engine and leave no
// line. Most overrides go through Call, which adds the prefix; LightRemoved and DrawScene use
// Record and stand without one.
class TraceDrawEngine : public NullDrawEngine {
public:
    // Also called by the tests' procs, so that their calls land in the same trace.
    void Record(const std::string& line) { trace += line + "\n"; }

    // Null plays a host that offers no options; otherwise the library reads the public options
    // member, which a test fills in beforehand.
    VTSceneDrawOptions* DrawOptions() override { return withOptions ? &options : nullptr; }
    void LightRemoved(VTLight* /*light*/) override { Record("LightRemoved"); }
    int DrawScene(VTScene* scene, float matrix[4][4]) override
    {
        Record("DrawScene");
        if (!runFrame) {
            // The scene is stored even though no frame runs, so that later lines can still name
            // its own materials as "scene" and "control".
            SetScene(scene);
            return 0;
        }
        // The real frame calls back into the overrides below, and those calls make up the trace
        // that follows the DrawScene line.
        return VTSceneDrawEngine::DrawScene(scene, matrix);
    }

    void SetupSceneView(VTScene*) override { Call("SetupSceneView"); }
    void PreShaderPass(VTScene*) override { Call("PreShaderPass"); }
    void PreShaderPassOff() override { Call("PreShaderPassOff"); }
    int DrawScenePick(VTScene*) override
    {
        Call("DrawScenePick");
        return pickResult;
    }
    void DrawCurrentObjectHilight(VTScene*, const float[4][4]) override { Call("DrawCurrentObjectHilight"); }
    void BeginWireStage(VTMaterial* m) override { Call("BeginWireStage " + Name(m)); }
    void BeginLineStage(VTMaterial* m) override { Call("BeginLineStage " + Name(m)); }
    void BeginFillStage(VTMaterial* m) override { Call("BeginFillStage " + Name(m)); }
    void ApplyMaterial(VTMaterial* m) override { Call("ApplyMaterial " + Name(m)); }
    void BeginEdgeStage(VTMaterial* m, int mode) override { Call("BeginEdgeStage " + Name(m) + " " + std::to_string(mode)); }
    void BeginShadowlessFrame() override { Call("BeginShadowlessFrame"); }
    void BeginDropShadow() override { Call("BeginDropShadow"); }
    void EndDropShadow() override { Call("EndDropShadow"); }
    void SetLineWidth(float width) override { Call("SetLineWidth " + Number(width)); }
    // Edges are told apart by their vertex indices: one from vertex 3 to vertex 7 reads "DrawEdge
    // 3-7".
    void DrawEdge(VTGeom*, VTEdge* edge) override
    {
        Call("DrawEdge " + std::to_string(edge->VertIndex1()) + "-" + std::to_string(edge->VertIndex2()));
    }
    void PushPickName(int name) override { Call("PushPickName " + std::to_string(name)); }
    void PopPickName() override { Call("PopPickName"); }
    void SetDepthWrite(bool on) override { Call(std::string("SetDepthWrite ") + (on ? "1" : "0")); }
    void SetDepthTest(bool on) override { Call(std::string("SetDepthTest ") + (on ? "1" : "0")); }
    // Only the length of an array is traced, not its contents, so a test that cares about
    // positions must check them some other way.
    void SetVertexArray(const VERTEX* p, int count) override { Call("SetVertexArray " + Array(p, count)); }
    void VertexColor(float r, float g, float b) override
    {
        Call("VertexColor " + Number(r) + " " + Number(g) + " " + Number(b));
    }
    void SetNormalArray(const VERTEX* n, int count) override { Call("SetNormalArray " + Array(n, count)); }
    void SetColorArray(const VERTEX* c, int count) override { Call("SetColorArray " + Array(c, count)); }
    void SetTexCoordArray(const float* t, int count) override { Call("SetTexCoordArray " + Array(t, count)); }
    // Expects four indices and one id per quad. One quad over vertices 0 to 3 with id 5 gives
    // "DrawQuads 1 0 1 2 3 ids 5"; a null id array leaves nothing after "ids".
    void DrawQuads(int count, const int32_t* indices, const int32_t* ids) override
    {
        Call("DrawQuads " + std::to_string(count) + Indices(indices, 4 * count) + " ids" + Indices(ids, count));
    }
    // As for quads, but with three indices per triangle, so a count of 2 reads six indices and two
    // ids.
    void DrawTriangles(int count, const int32_t* indices, const int32_t* ids) override
    {
        Call("DrawTriangles " + std::to_string(count) + Indices(indices, 3 * count) + " ids" + Indices(ids, count));
    }
    void BeginTexturedQuads() override { Call("BeginTexturedQuads"); }
    void BeginTexturedTriangles() override { Call("BeginTexturedTriangles"); }
    void BeginPolygon() override { Call("BeginPolygon"); }
    void EndTexturedQuads() override { Call("EndTexturedQuads"); }
    void EndTexturedTriangles() override { Call("EndTexturedTriangles"); }
    void EndPolygon() override { Call("EndPolygon"); }
    // Left out altogether when verbosePolygons is off; unlike vertices, these normals are not
    // counted either.
    void VertexNormal(float x, float y, float z) override
    {
        if (verbosePolygons)
            Call("VertexNormal " + Number(x) + " " + Number(y) + " " + Number(z));
    }
    // Does not depend on verbosePolygons: a polygon's single normal is traced in both settings.
    void PolygonNormal(float x, float y, float z) override
    {
        Call("PolygonNormal " + Number(x) + " " + Number(y) + " " + Number(z));
    }
    void Vertex(float x, float y, float z, int index) override
    {
        // Counted before the verbose check, so the total is right in both settings. Nothing here
        // resets it, so it runs on over several frames.
        ++vertices;
        if (verbosePolygons)
            Call("Vertex " + Number(x) + " " + Number(y) + " " + Number(z) + " " + std::to_string(index));
    }
    // Whether coordinates came is judged by u alone; v is neither traced nor looked at.
    void DrawTexturedTriangle(const int32_t* indices, int id, const float* u, const float*) override
    {
        Call("DrawTexturedTriangle" + Indices(indices, 3) + " id " + std::to_string(id) + (u ? " uv" : " no uv"));
    }
    void DrawTexturedQuad(const int32_t* indices, int id, const float* u, const float*) override
    {
        Call("DrawTexturedQuad" + Indices(indices, 4) + " id " + std::to_string(id) + (u ? " uv" : " no uv"));
    }
    void DrawLinePolygon(int length, const int32_t* indices, ELEMENT*) override
    {
        Call("DrawLinePolygon " + std::to_string(length) + Indices(indices, length));
    }
    void DrawPointSet(int length, const int32_t* indices, ELEMENT*) override
    {
        Call("DrawPointSet " + std::to_string(length) + Indices(indices, length));
    }
    void BindGeomTexCoords(VTGeom*) override { Call("BindGeomTexCoords"); }
    void PrepareGeomDraw(VTScene*) override { Call("PrepareGeomDraw"); }
    // Compares by address with the one material a test has chosen. The first check keeps a null
    // material from matching while none is chosen.
    bool MaterialWantsShading(VTMaterial* m) override { return shadedMaterial && m == shadedMaterial; }
    void DrawEditGroupElements(VTGeom*, VTMaterial* m, VTMaterial* s, VTScene*) override
    {
        Call("DrawEditGroupElements " + Name(m) + " " + Name(s));
    }
    void DrawCollisionElements(VTGeom*, VTMaterial* m, VTMaterial* s, VTObject*) override
    {
        Call("DrawCollisionElements " + Name(m) + " " + Name(s));
    }
    void DrawGroupDisplay(VTScene*) override { Call("DrawGroupDisplay"); }
    void CollectTransparent(VTGeom*, VTMaterial* m, VTMaterial* s, VTScene*) override
    {
        Call("CollectTransparent " + Name(m) + " " + Name(s));
    }
    // The object index closes the line, which tells this call from the plain CollectTransparent
    // when the same materials are passed.
    void CollectTransparentIndexed(VTGeom*, VTMaterial* m, VTMaterial* s, VTScene*, int index) override
    {
        Call("CollectTransparentIndexed " + Name(m) + " " + Name(s) + " " + std::to_string(index));
    }
    void DrawCollectedTransparent(VTMaterial* s, VTScene*) override { Call("DrawCollectedTransparent " + Name(s)); }
    void SortCollectedTransparent() override { Call("SortCollectedTransparent"); }

    // Bodies of the library that the frame calls, traced too.
    void FreeTextures() override { Call("FreeTextures"); }
    // Being overridden without a call to the base, this and its neighbours replace the library's
    // work: the trace shows that the frame asked for it, but none of it is done.
    void InitShaderEngine() override { Call("InitShaderEngine"); }
    void DrawBackgroundMovie(VTScene*) override { Call("DrawBackgroundMovie"); }
    void DrawBackgroundPicture(VTScene*) override { Call("DrawBackgroundPicture"); }
    void DrawBitMaps(VTScene*) override { Call("DrawBitMaps"); }
    void DrawCustomLines(VTScene*) override { Call("DrawCustomLines"); }
    void DrawCustomVerts(VTScene*) override { Call("DrawCustomVerts"); }
    void DrawPickedverts(VTScene*) override { Call("DrawPickedverts"); }
    void DrawWaterMark(VTScene*) override { Call("DrawWaterMark"); }
    void PushAllAttrib() override { Call("PushAllAttrib"); }
    void PopAttrib() override { Call("PopAttrib"); }
    // Only the first array and the shared count are traced; a missing second array would not show.
    void UseTangentArrays(const VERTEX* t, const VERTEX*, int count) override
    {
        Call("UseTangentArrays " + Array(t, count));
    }
    void EnableAOPrepShader() override { Call("EnableAOPrepShader"); }
    void EnableDPSMShader() override { Call("EnableDPSMShader"); }

    std::string trace;
    VTSceneDrawOptions options;
    bool withOptions = true;
    // Off, DrawScene is recorded and stores the scene but runs no frame.
    bool runFrame = true;
    // Handed back unchanged by DrawScenePick, so a test can follow it through the library to the
    // caller.
    int pickResult = 7;
    // Off, immediate-mode polygons record their normals and vertices as a count only.
    bool verbosePolygons = true;
    int vertices = 0;
    // Null by default, so MaterialWantsShading answers false for any material until a test sets
    // this.
    VTMaterial* shadedMaterial = nullptr;

private:
    // Reads pass, sub-pass and stage at the moment of the call, so the prefix shows the engine's
    // state then, not at the end of the frame. Sub-pass is written as 0 or 1. In pass 0, sub-pass
    // 1 and stage 1, a wire stage without material gives "p0.1 s1 BeginWireStage -".
    void Call(const std::string& text)
    {
        Record("p" + std::to_string(DrawPass()) + "." + (SubPass() ? "1" : "0") + " s" + std::to_string(DrawStage()) + " " +
               text);
    }
    // The scene's own two materials are recognised by address, before the internal name is used,
    // so their names do not matter. Until a scene is stored they cannot be recognised and appear
    // by internal name like the rest.
    std::string Name(VTMaterial* m)
    {
        if (!m)
            return "-";
        if (Scene() && m == &Scene()->SceneMaterial())
            return "scene";
        if (Scene() && m == &Scene()->ControlMeshMaterial())
            return "control";
        return m->InternalName().c_str();
    }
    // Six significant digits at most, without trailing zeros: 1.0 becomes "1" and 0.1f becomes
    // "0.1". This keeps expected traces short and hides float noise, but also differences beyond
    // the sixth digit.
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Three cases: data gives its count, such as "24"; null with a count of 24 gives "null 24";
    // null with 0 gives "none". Data with a count of 0 gives "0", so it stays distinct from a
    // cleared array.
    template <typename T>
    static std::string Array(const T* data, int count)
    {
        return data ? std::to_string(count) : (count ? "null " + std::to_string(count) : "none");
    }
    // A space goes before each number, so 0, 1, 2 becomes " 0 1 2" and callers add no separator of
    // their own. Null or a count of zero gives an empty text.
    static std::string Indices(const int32_t* indices, int count)
    {
        std::string text;
        for (int i = 0; indices && i < count; ++i)
            text += " " + std::to_string(indices[i]);
        return text;
    }
};

} // namespace test
