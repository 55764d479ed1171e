// A back end that draws nothing, for tests of what the library does around the drawing.
#pragma once

#include "vantor/vtscenedrawengine.h"

namespace test {

class NullDrawEngine : public VTSceneDrawEngine {
public:
    void HostOperation11() override {}
    void HostOperation12() override {}
    void HostOperation13() override {}
    void HostOperation14() override {}
    void HostOperation16() override {}
    void HostOperation44() override {}
    void HostOperation51() override {}
    void HostOperation52() override {}
    void HostOperation53() override {}
    void HostOperation55() override {}
    void HostOperation64() override {}
    void HostOperation65() override {}
    void SetupSceneView(VTScene* /*scene*/) override {}
    void PreShaderPass(VTScene* /*scene*/) override {}
    void PreShaderPassOff() override {}
    int DrawScenePick(VTScene* /*scene*/) override { return 0; }
    void DrawCurrentObjectHilight(VTScene* /*scene*/, const float /*matrix*/[4][4]) override {}
    void BeginWireStage(VTMaterial* /*material*/) override {}
    void BeginLineStage(VTMaterial* /*material*/) override {}
    void BeginFillStage(VTMaterial* /*material*/) override {}
    void ApplyMaterial(VTMaterial* /*material*/) override {}
    void BeginEdgeStage(VTMaterial* /*material*/, int /*mode*/) override {}
    void BeginShadowlessFrame() override {}
    void BeginDropShadow() override {}
    void EndDropShadow() override {}
    VTSceneDrawOptions* DrawOptions() override { return nullptr; }
    void SetLineWidth(float /*width*/) override {}
    void DrawEdge(VTGeom* /*geom*/, VTEdge* /*edge*/) override {}
    void PushPickName(int /*name*/) override {}
    void PopPickName() override {}
    void SetDepthWrite(bool /*on*/) override {}
    void SetDepthTest(bool /*on*/) override {}
    void SetVertexArray(const VERTEX* /*positions*/, int /*count*/) override {}
    void VertexColor(float /*r*/, float /*g*/, float /*b*/) override {}
    void SetNormalArray(const VERTEX* /*normals*/, int /*count*/) override {}
    void SetColorArray(const VERTEX* /*colors*/, int /*count*/) override {}
    void SetTexCoordArray(const float* /*coords*/, int /*count*/) override {}
    void DrawQuads(int /*count*/, const int32_t* /*indices*/, const int32_t* /*polygonIds*/) override {}
    void DrawTriangles(int /*count*/, const int32_t* /*indices*/, const int32_t* /*polygonIds*/) override {}
    void BeginTexturedQuads() override {}
    void BeginTexturedTriangles() override {}
    void BeginPolygon() override {}
    void EndTexturedQuads() override {}
    void EndTexturedTriangles() override {}
    void EndPolygon() override {}
    void VertexNormal(float /*x*/, float /*y*/, float /*z*/) override {}
    void PolygonNormal(float /*x*/, float /*y*/, float /*z*/) override {}
    void Vertex(float /*x*/, float /*y*/, float /*z*/, int /*vertexIndex*/) override {}
    void DrawTexturedTriangle(const int32_t* /*indices*/, int /*polygonId*/, const float* /*u*/, const float* /*v*/) override {}
    void DrawTexturedQuad(const int32_t* /*indices*/, int /*polygonId*/, const float* /*u*/, const float* /*v*/) override {}
    void DrawLinePolygon(int /*length*/, const int32_t* /*vertexIndices*/, ELEMENT* /*polygon*/) override {}
    void DrawPointSet(int /*length*/, const int32_t* /*vertexIndices*/, ELEMENT* /*polygon*/) override {}
    void BindGeomTexCoords(VTGeom* /*geom*/) override {}
    void PrepareGeomDraw(VTScene* /*scene*/) override {}
    bool MaterialWantsShading(VTMaterial* /*material*/) override { return false; }
    void DrawEditGroupElements(VTGeom* /*geom*/, VTMaterial* /*material*/, VTMaterial* /*sceneMaterial*/, VTScene* /*scene*/) override {}
    void DrawCollisionElements(VTGeom* /*geom*/, VTMaterial* /*material*/, VTMaterial* /*sceneMaterial*/, VTObject* /*object*/) override {}
    void DrawGroupDisplay(VTScene* /*scene*/) override {}
    void CollectTransparent(VTGeom* /*geom*/, VTMaterial* /*material*/, VTMaterial* /*sceneMaterial*/, VTScene* /*scene*/) override {}
    void CollectTransparentIndexed(VTGeom* /*geom*/, VTMaterial* /*material*/, VTMaterial* /*sceneMaterial*/, VTScene* /*scene*/, int /*objectIndex*/) override {}
    void DrawCollectedTransparent(VTMaterial* /*sceneMaterial*/, VTScene* /*scene*/) override {}
    void SortCollectedTransparent() override {}
};

} // namespace test
