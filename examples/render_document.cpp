// Using the document model from C++: load a document, or build one (two shapes on a bone,
// keyed opacity), save it, and render its frames to numbered PNG files through the render manager.
//   render_document <output folder> [document to load]
// No set-up call is needed: the image codecs and the blending tables are made on first use.
#include <cstdio>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"

namespace {

// A closed square of side 'side' with its lower left corner at (x, y), filled with the colour.
// Its points keep the binding a new point has (-2): they follow every bone above the layer.
void AddSquare(K_Mesh& mesh, float x, float y, float side, rgb_color fill)
{
    K_Curve* curve = mesh.AddCurve();
    const QV_Vector2 corners[] = { { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } };
    for (const QV_Vector2& corner : corners)
        curve->AddPoint(mesh.NewPoint(corner, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i)
        curve->SetCurvature(i, K_Curve::PEAKED, 0);
    curve->fClosed = true;
    auto* shape = new K_Shape;
    for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
        shape->AppendEdge(mesh.GetCurveID(curve), s, 0);
    shape->fHasFill = true;
    shape->fHasOutline = true;
    shape->fMyStyle.fDefineFillCol = true;
    shape->fMyStyle.fFillCol.SetValue(0, fill);
    mesh.AddShape(shape);
}

// 160 x 120 pixels, frames 1 to 24: a bone that turns a quarter round, a vector layer with two
// squares under it, fading from whole to a quarter.
void Build(KavoDoc& doc)
{
    doc.SetShape(160, 120);
    doc.SetStartFrame(1);
    doc.SetEndFrame(24);
    doc.SetBackCol(rgb_color{ 240, 240, 240, 255 });

    auto* bones = new BoneLayer;
    bones->SetName("Bones");
    K_Bone* bone = bones->fSkeleton.AddBone(0);
    bone->fParent = -1;
    bone->fLength = 0.5f;
    bone->fAnimPos.SetValue(0, QV_Vector2(0.0f, 0.0f));
    bone->fAnimAngle.SetValue(0, 0.0f);
    bone->fAnimAngle.SetValue(24, 1.5707964f);
    bones->fSkeleton.UpdateBoneMatrix(-1);

    auto* shapes = new MeshLayer;
    shapes->SetName("Shapes");
    AddSquare(shapes->fMesh, -0.6f, -0.2f, 0.4f, rgb_color{ 200, 40, 30, 255 });
    AddSquare(shapes->fMesh, 0.2f, -0.2f, 0.4f, rgb_color{ 30, 90, 200, 255 });
    shapes->fAlpha.SetValue(1, 1.0f);
    shapes->fAlpha.SetValue(24, 0.25f);
    bones->AddLayer(shapes);
    doc.AddLayer(bones);
}

bool Save(KavoDoc& doc, const std::string& path)
{
    doc.SetPath(path.c_str());
    return doc.Save(nullptr) == 0;
}

// Renders every frame into <folder>/frame<number>.png; the render manager's error, 0 when done.
int32_t Render(KavoDoc& doc, const std::string& folder)
{
    QV_BaseImage target;
    target.Allocate(doc.Width(), doc.Height(), 32);
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &doc;
    settings.fTarget = &target;
    settings.fStartFrame = doc.StartFrame();
    settings.fEndFrame = doc.EndFrame();
    settings.fFirstFrame = doc.StartFrame();
    settings.fKeepBackground = true;
    settings.fFormat = PngFormatIndex;
    settings.fOutputPath = (folder + "/frame.png").c_str();
    KavoRenderMgr manager;
    manager.SetSettings(&settings);
    while (manager.RenderFrame()) {
    }
    return manager.Error();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render_document <output folder> [document to load]\n");
        return 2;
    }
    const std::string folder = argv[1];
    KavoDoc doc;
    if (argc == 3) {
        QV_FileStream stream;
        if (stream.Open(argv[2], true) != 0 || !doc.ReadDocument(stream)) {
            std::fprintf(stderr, "render_document: %s could not be read\n", argv[2]);
            return 1;
        }
    } else {
        Build(doc);
    }
    if (!Save(doc, folder + "/document.kavo")) {
        std::fprintf(stderr, "render_document: could not save into %s\n", folder.c_str());
        return 1;
    }
    const int32_t error = Render(doc, folder);
    if (error != 0) {
        std::fprintf(stderr, "render_document: rendering ended with error %d\n", error);
        return 1;
    }
    std::printf("render_document: frames %d to %d in %s\n", doc.StartFrame(), doc.EndFrame(), folder.c_str());
    return 0;
}
