// A small OpenGL 1.1 back end for tests and benchmarks: vertex arrays, GL materials and lights,
// the camera's matrices, picking through the selection mode and the noise texture from
// FilteredNoise. Operations it has no use for draw and record nothing.
#pragma once

#include "tests/vantor/gl/osmesa_target.h"
#include "tests/vantor/null_draw_engine.h"
#include "vantor/filterednoise.h"
#include "vantor/vtcamera.h"
#include "vantor/vtedge.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawoptions.h"

#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <vector>

namespace test {

// Draws through the current OpenGL context, so one must be current before any method that reaches
// GL. A frame starts with SetupSceneView, a pick with DrawScenePick; both load the camera before
// geometry is sent. Stage and material calls then set GL state that lasts until another call
// changes it, and the array setters choose what the indexed draws read.
class GLDrawEngine : public NullDrawEngine {
public:
    // Stores the size without touching GL. The height must not be zero, because LoadCamera divides
    // by it.
    GLDrawEngine(int width, int height) : fWidth(width), fHeight(height) {}

    // Where DrawScenePick looks, in pixels from the top left.
    void SetPickPoint(int x, int y)
    {
        // Held until the next DrawScenePick; setting it draws nothing.
        fPickX = x;
        fPickY = y;
    }
    // Counts calls to CreateNoiseTexture, including one whose texture could not be made.
    int NoiseTexturesMade() const { return fNoiseTexturesMade; }
    // The object index the last pick hit nearest, -1 for none.
    int Picked() const { return fPicked; }
    // The frame's matrix: the inverse of the current camera's transform.
    static void ViewMatrix(VTScene* scene, float matrix[4][4])
    {
        // Without a camera the result stays the identity, so world coordinates are then used as
        // eye coordinates.
        MAT_Identity(matrix);
        if (VTCamera* camera = scene->CurCamera())
            MAT_Inverse(camera->GetTransform(), matrix, 4);
    }

    void SetupSceneView(VTScene* scene) override
    {
        // The depth clear below obeys the depth mask, so depth writing has to be on when a frame
        // begins.
        glViewport(0, 0, fWidth, fHeight);
        VTMaterialColor4& background = scene->BackgroundColor();
        glClearColor(background.TotalRed(), background.TotalGreen(), background.TotalBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Rescales normals to unit length after the matrix is applied; a scaled transform would
        // otherwise change the brightness.
        glEnable(GL_NORMALIZE);
        glShadeModel(GL_SMOOTH);
        // The camera comes before the lights because GL transforms a light's position by the
        // modelview matrix in force when it is set. The other way round, the lights would be
        // placed with the previous view.
        LoadCamera(scene);
        LoadLights(scene);
    }

    // Draws the scene in GL's selection mode, which records hits instead of pixels, with the view
    // narrowed to the one pixel at the pick point. Hits are recorded for hidden faces too, so the
    // nearest is searched for afterwards. Returns the index that Picked also reports, or -1.
    int DrawScenePick(VTScene* scene) override
    {
        // A record with one name takes four entries, so this holds 256 of them. On overflow
        // glRenderMode returns -1, the loop below does not run and the pick answers -1.
        std::vector<GLuint> hits(1024);
        // GL requires the buffer to be set before selection mode is entered.
        glSelectBuffer(static_cast<GLsizei>(hits.size()), hits.data());
        glRenderMode(GL_SELECT);
        // Empties the name stack; GL ignores this call outside selection mode, so it has to follow
        // the switch.
        glInitNames();
        glViewport(0, 0, fWidth, fHeight);
        glEnable(GL_DEPTH_TEST);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        LoadCamera(scene);
        GLint viewport[4] = {0, 0, fWidth, fHeight};
        GLfloat projection[16];
        glMatrixMode(GL_PROJECTION);
        // The pick matrix must apply after the projection, so the projection is saved, the matrix
        // restarted with the pick region and the projection multiplied back in.
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glLoadIdentity();
        // GL counts window rows from the bottom and the half addresses a pixel's centre. For a
        // height of 100 the point (10, 20) becomes (10.5, 79.5).
        gluPickMatrix(fPickX + 0.5, fHeight - fPickY - 0.5, 1.0, 1.0, viewport);
        glMultMatrixf(projection);
        glMatrixMode(GL_MODELVIEW);
        // BeginLines looks at the pass to keep faces filled, so it is set before drawing and put
        // back afterwards for later frames to get their lines.
        SetDrawPass(kPickPass);
        DrawScenePolys(scene);
        SetDrawPass(kNormalPass);
        // Leaving selection mode is what returns the number of hit records.
        const GLint count = glRenderMode(GL_RENDER);
        // The nearest hit's innermost name.
        int picked = -1;
        // Starting at the largest depth with a "not farther" test lets a hit at the far limit
        // count, and among equal depths the later record wins.
        GLuint nearest = 0xffffffffu;
        std::size_t at = 0;
        for (GLint i = 0; i < count && at + 3 <= hits.size(); ++i) {
            // A record is the name count, the nearest depth, the farthest depth, then the names
            // from outermost to innermost. In 2, d, D, 7, 5 the innermost name is at offset 2 + 2,
            // which is 5, and the next record starts at offset 5.
            const GLuint names = hits[at];
            const GLuint depth = hits[at + 1];
            if (names > 0 && at + 3 + names <= hits.size() && depth <= nearest) {
                nearest = depth;
                picked = static_cast<int>(hits[at + 2 + names]);
            }
            // Records without names cannot be picked but are still stepped over, or the following
            // ones would be read out of place.
            at += 3 + names;
        }
        fPicked = picked;
        return picked;
    }

    void BeginFillStage(VTMaterial* /*material*/) override
    {
        // Sets everything BeginLines changes, because the state of the previous stage is still in
        // force.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes filled faces slightly back in depth, so lines drawn on the same surface are not
        // hidden by them in patches.
        glPolygonOffset(1.0f, 1.0f);
        glEnable(GL_LIGHTING);
    }
    void BeginWireStage(VTMaterial* material) override { BeginLines(material->LineColor()); }
    void BeginLineStage(VTMaterial* material) override { BeginLines(material->LineColor()); }
    // Outlines take the line colour: black in the black-line modes.
    void BeginEdgeStage(VTMaterial* material, int /*mode*/) override { BeginLines(material->LineColor()); }

    // Loads the lit colours on both faces with an alpha of 1. The plain GL colour is set as well
    // in the fill stage, for drawing without lighting.
    void ApplyMaterial(VTMaterial* material) override
    {
        VTMaterialColor4& kd = material->KdColor();
        VTMaterialColor4& ka = material->KaColor();
        VTMaterialColor4& ks = material->KsColor();
        const GLfloat diffuse[4] = {kd.TotalRed(), kd.TotalGreen(), kd.TotalBlue(), 1.0f};
        const GLfloat ambient[4] = {ka.TotalRed(), ka.TotalGreen(), ka.TotalBlue(), 1.0f};
        const GLfloat specular[4] = {ks.TotalRed(), ks.TotalGreen(), ks.TotalBlue(), 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        // Lines keep the colour their stage chose.
        if (DrawStage() == 0)
            glColor3fv(diffuse);
        // Both branches set the state, since the culling of the last material would otherwise
        // carry over.
        if (material->GetFlagBackCull())
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
    }

    VTSceneDrawOptions* DrawOptions() override { return &fOptions; }
    // GL rejects widths of zero or less and would keep the earlier width, so those become 1.
    void SetLineWidth(float width) override { glLineWidth(width > 0.0f ? width : 1.0f); }
    // Looks up both ends in the array last given to SetVertexArray and draws nothing when there is
    // no array or an index lies outside it. The line takes the current colour.
    void DrawEdge(VTGeom* /*geom*/, VTEdge* edge) override
    {
        if (!fPositions || edge->VertIndex1() < 0 || edge->VertIndex2() < 0 || edge->VertIndex1() >= fPositionCount ||
            edge->VertIndex2() >= fPositionCount)
            return;
        const VERTEX& a = fPositions[edge->VertIndex1()];
        const VERTEX& b = fPositions[edge->VertIndex2()];
        glBegin(GL_LINES);
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        glEnd();
    }
    // The name returns through DrawScenePick, which casts it back to int. GL ignores name calls in
    // normal rendering, so they may stay in the shared drawing path.
    void PushPickName(int name) override { glPushName(static_cast<GLuint>(name)); }
    void PopPickName() override { glPopName(); }
    void SetDepthWrite(bool on) override { glDepthMask(on ? GL_TRUE : GL_FALSE); }
    void SetDepthTest(bool on) override { on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); }

    // Keeps the caller's pointer and copies nothing. GL reads the memory at each draw and DrawEdge
    // reads it directly, so the array must live until it is replaced or cleared with null.
    void SetVertexArray(const VERTEX* positions, int count) override
    {
        fPositions = positions;
        // A null array forces the count to zero, whatever was passed, so the range test in
        // DrawEdge agrees with the pointer.
        fPositionCount = positions ? count : 0;
        Array(GL_VERTEX_ARRAY, positions != nullptr);
        if (positions)
            glVertexPointer(3, GL_FLOAT, sizeof(VERTEX), positions);
    }
    void VertexColor(float r, float g, float b) override { glColor3f(r, g, b); }
    // Null switches the array off, and the current normal set by PolygonNormal or VertexNormal
    // then applies. The memory is read at draw time, as with the positions.
    void SetNormalArray(const VERTEX* normals, int /*count*/) override
    {
        Array(GL_NORMAL_ARRAY, normals != nullptr);
        if (normals)
            glNormalPointer(GL_FLOAT, sizeof(VERTEX), normals);
    }
    void SetColorArray(const VERTEX* colors, int /*count*/) override
    {
        Array(GL_COLOR_ARRAY, colors != nullptr);
        if (colors)
            glColorPointer(3, GL_FLOAT, sizeof(VERTEX), colors);
    }
    void SetTexCoordArray(const float* coords, int /*count*/) override
    {
        // A stride of 0 means tightly packed here: two floats per vertex, unlike the VERTEX-sized
        // steps of the other arrays.
        Array(GL_TEXTURE_COORD_ARRAY, coords != nullptr);
        if (coords)
            glTexCoordPointer(2, GL_FLOAT, 0, coords);
    }
    void DrawQuads(int count, const int32_t* indices, const int32_t* /*polygonIds*/) override
    {
        // The count is in quads, so 3 quads read 12 indices. GL takes them as unsigned, and they
        // must be neither negative nor past the vertex array, as nothing here checks them.
        if (fPositions && count > 0)
            glDrawElements(GL_QUADS, count * 4, GL_UNSIGNED_INT, indices);
    }
    void DrawTriangles(int count, const int32_t* indices, const int32_t* /*polygonIds*/) override
    {
        if (fPositions && count > 0)
            glDrawElements(GL_TRIANGLES, count * 3, GL_UNSIGNED_INT, indices);
    }
    // Between this and EndPolygon GL accepts little more than vertex, normal and colour calls, so
    // stage or array changes belong outside the pair.
    void BeginPolygon() override { glBegin(GL_POLYGON); }
    void EndPolygon() override { glEnd(); }
    void VertexNormal(float x, float y, float z) override { glNormal3f(x, y, z); }
    void PolygonNormal(float x, float y, float z) override { glNormal3f(x, y, z); }
    void Vertex(float x, float y, float z, int /*vertexIndex*/) override { glVertex3f(x, y, z); }
    bool MaterialWantsShading(VTMaterial* /*material*/) override { return true; }

    int CreateNoiseTexture() override
    {
        // The lattice is built on the first call and then kept. Later calls go to the same object,
        // which replaces its own texture instead of adding another.
        if (!fNoise)
            fNoise.reset(new FilteredNoise(32, 32, 32));
        ++fNoiseTexturesMade;
        // The frequency of 4 divides the voxel index, so 32 voxels span lattice positions from
        // -0.5 to 7.25 of the 32 available.
        return static_cast<int>(fNoise->createNoiseTexture3D(32, 32, 32, 4.0f, 1.0f, FilteredNoise::kSignedNoise));
    }

private:
    static void Array(GLenum array, bool on) { on ? glEnableClientState(array) : glDisableClientState(array); }

    // Picking hits whole faces, so the pick pass keeps polygons filled.
    void BeginLines(VTMaterialColor4& colour)
    {
        // With lighting on, GL would ignore the line colour. The offset is dropped so that lines
        // keep their true depth, in front of the fills that were pushed back.
        glDisable(GL_LIGHTING);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glPolygonMode(GL_FRONT_AND_BACK, DrawPass() == kPickPass ? GL_FILL : GL_LINE);
        glColor3f(colour.TotalRed(), colour.TotalGreen(), colour.TotalBlue());
    }

    // The camera's perspective and world matrices, filled from its transform and angle.
    void LoadCamera(VTScene* scene)
    {
        VTCamera* camera = scene->CurCamera();
        glMatrixMode(GL_PROJECTION);
        // Both matrices are reset first, so a scene without a camera draws with identities instead
        // of the last frame's view.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (!camera)
            return;
        glMatrixMode(GL_PROJECTION);
        const double aspect = static_cast<double>(fWidth) / fHeight;
        if (camera->IsOrtho()) {
            // Half the visible height. A distance of 3 in a 320 by 240 view shows -3 to 3
            // vertically and -4 to 4 across.
            const double half = camera->ModelDistance();
            glOrtho(-half * aspect, half * aspect, -half, half, camera->Hither(), camera->Yon());
        } else {
            gluPerspective(camera->FOV(), aspect, camera->Hither(), camera->Yon());
        }
        float matrix[4][4];
        // The camera gets the matrix GL computed, so code using the camera's copy agrees with what
        // is drawn. No transpose is needed: GL's column order puts the translation in the last
        // row, where the transforms here keep it.
        glGetFloatv(GL_PROJECTION_MATRIX, &matrix[0][0]);
        camera->SetPerspectiveMat(matrix);
        float world[4][4];
        ViewMatrix(scene, world);
        camera->SetWorldMat(world);
        // Leaves the modelview matrix selected, which later drawing expects.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&camera->GetWorldMat()[0][0]);
    }

    static void LoadLights(VTScene* scene)
    {
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        // Switches off all eight first, since a frame with fewer lights would otherwise keep some
        // of the previous one's.
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        // GL guarantees eight lights, so further ones are left out. Slots are counted apart from
        // scene indices: a light, a null and a light use slots 0 and 1.
        for (int i = 0, used = 0; i < scene->NumLights() && used < 8; ++i) {
            VTLight* light = scene->Light(i);
            if (!light)
                continue;
            const GLenum id = GL_LIGHT0 + used++;
            const VTMaterialColor4& c = light->LightColor();
            const GLfloat colour[4] = {c.TotalRed(), c.TotalGreen(), c.TotalBlue(), 1.0f};
            float (*m)[4] = light->GetTransform();
            // Infinite and image lights shine along their z axis; the others from their place.
            const bool far = !light->IsPoint() && !light->IsSpot();
            // A fourth component of 0 makes GL treat the first three as the direction towards the
            // light; 1 makes them a place. Row 2 of the transform is its z axis, row 3 its
            // position.
            const GLfloat position[4] = {far ? m[2][0] : m[3][0], far ? m[2][1] : m[3][1], far ? m[2][2] : m[3][2],
                                         far ? 0.0f : 1.0f};
            glLightfv(id, GL_DIFFUSE, colour);
            glLightfv(id, GL_SPECULAR, colour);
            glLightfv(id, GL_POSITION, position);
            glEnable(id);
        }
    }

    int fWidth;
    int fHeight;
    int fPickX = 0;
    int fPickY = 0;
    int fPicked = -1;
    // Borrowed from the caller of SetVertexArray and not freed here.
    const VERTEX* fPositions = nullptr;
    int fPositionCount = 0;
    VTSceneDrawOptions fOptions;
    // Empty until the first CreateNoiseTexture, so an engine that makes no noise texture draws no
    // numbers from the shared generator for it.
    std::unique_ptr<FilteredNoise> fNoise;
    int fNoiseTexturesMade = 0;
};

} // namespace test
