// The style palette docked in a running main window in place of the window's own, recording the
// edit messages it sends to itself, with documents built in code and a swatches folder of the
// test's pictures.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/application/kavoprefs.h"
#include "app/mainlayer/mainlayer.h"
#include "app/palettes/stylewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/lib_kavo/geometry_fixtures.h"

namespace test {

// Keeps the numbers of the control messages that reach the palette: the edits to come.
class ProbeStyle : public StyleWnd {
public:
    using StyleWnd::StyleWnd;
    void HandleMessage(QV_Message* message) override
    {
        if (message && message->fWhat >= 8001 && message->fWhat <= 8019)
            fSent.push_back(message->fWhat);
        StyleWnd::HandleMessage(message);
    }
    std::vector<int32_t> fSent;
    // What the palette told the main window.
    std::vector<int32_t> fToOwner;

protected:
    void ToOwner(QV_Message* message) override
    {
        fToOwner.push_back(message->fWhat);
        StyleWnd::ToOwner(message);
    }
};

inline bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return PackColor(a) == PackColor(b);
}

// What one edit did: the undo levels it added, whether it marked the document changed and what
// the palette told the main window.
struct EditOutcome {
    int32_t undoLevels = 0;
    bool modified = false;
    std::vector<int32_t> toOwner;
    bool operator==(const EditOutcome& other) const
    {
        return undoLevels == other.undoLevels && modified == other.modified && toOwner == other.toOwner;
    }
};

inline std::ostream& operator<<(std::ostream& out, const EditOutcome& outcome)
{
    out << "{undo " << outcome.undoLevels << ", modified " << outcome.modified << ", to the window";
    for (int32_t what : outcome.toOwner)
        out << " " << what;
    return out << "}";
}

class StyleRun : public MainWindowRun {
protected:
    void SetUp() override
    {
        MainWindowRun::SetUp();
        fAdvanced = KavoPrefs::AdvancedStyle;
        std::filesystem::create_directories(SwatchesFolder());
    }
    void TearDown() override
    {
        KavoPrefs::AdvancedStyle = fAdvanced;
        MainWindowRun::TearDown();
    }

    std::string SwatchesFolder() const { return fRoot + "/program/swatches"; }

    // A picture of the colours, one pixel each, in rows.
    static void WritePicture(const std::string& path, int32_t width, int32_t height,
                             const std::vector<rgb_color>& colors)
    {
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(width, height, 32), 0);
        const QV_PixelBuffer pixels = BufferOf(image);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const rgb_color c = colors[(y * width + x) % colors.size()];
                uint8_t* pixel = pixels.PixelAt(x, y);
                pixel[0] = c.b;
                pixel[1] = c.g;
                pixel[2] = c.r;
                pixel[3] = c.a;
            }
        }
        ASSERT_TRUE(WritePngImage(path.c_str(), pixels));
    }

    // The window's own palette gives way to a probe docked where it was, showing the window's
    // document (or the one given).
    static ProbeStyle& Install(KavoWnd& window, KavoDoc* document = nullptr, bool advanced = false)
    {
        KavoPrefs::AdvancedStyle = advanced;
        if (StyleWnd* old = window.stylePanel) {
            window.stylePanel = nullptr;
            old->Close();
            delete old;
        }
        auto* probe = new ProbeStyle(&window, document ? document : window.document);
        window.stylePanel = probe;
        probe->Dock(window.mainLayer, FOLLOW_TOP | FOLLOW_RIGHT);
        window.mainLayer->RenderViews();
        return *probe;
    }

    // A closed square of selected points in the mesh and a shape over it, styled by the caller.
    static K_Shape* AddShape(K_Mesh& mesh, float x)
    {
        K_Curve* curve = MakeCurve(mesh, { { x, 0.0f }, { x + 0.2f, 0.0f }, { x + 0.2f, 0.2f }, { x, 0.2f } }, true,
                                   K_Curve::PEAKED);
        auto* shape = new K_Shape(0);
        const int32_t index = mesh.GetCurveID(curve);
        for (int32_t segment = 0; segment < 4; ++segment)
            shape->AppendEdge(index, segment, 0);
        shape->fHasFill = true;
        shape->fHasOutline = true;
        shape->fFillAllowed = true;
        mesh.AddShape(shape);
        return shape;
    }

    static MeshLayer& FirstLayer(KavoWnd& window) { return *static_cast<MeshLayer*>(window.document->Layer(0)); }

    static void Update(StyleWnd& style)
    {
        QV_Message update(1006);
        style.HandleMessage(&update);
    }

    // A point of a view of the palette in the palette's own coordinates.
    static QV_Point In(const StyleWnd& style, const QV_View* view, int32_t x, int32_t y)
    {
        const QV_Rect frame = view->WindowRect();
        const QV_Rect palette = style.WindowRect();
        return QV_Point(frame.left - palette.left + x, frame.top - palette.top + y);
    }

    // The edits' document: the window's, H pixels high, its vector layer (current) holding a
    // plain shape, a shape linked to the document's styles "Ink" and "Paper", and a shape whose
    // points carry width keys; above it a 3D layer with two materials, the second "Skin".
    struct Scene {
        Scene(KavoWnd& window, int32_t height)
            : document(*window.document), vector(FirstLayer(window))
        {
            document.SetShape(document.Width(), height);
            plain = AddShape(vector.Mesh(), 0.0f);
            linked = AddShape(vector.Mesh(), 0.3f);
            widths = AddShape(vector.Mesh(), 0.6f);
            plain->fName.Set("Plain");
            linked->fName.Set("Linked");
            ink = new K_Style;
            ink->fName.Set("Ink");
            paper = new K_Style;
            paper->fName.Set("Paper");
            document.AddStyle(ink);
            document.AddStyle(paper);
            linked->fInheritedStyleName.Set("Ink");
            linked->fInheritedStyle = ink;
            linked->fInheritedStyleName2.Set("Paper");
            linked->fInheritedStyle2 = paper;
            widths->fMyStyle.fLineWidth = 0.01f;
            for (int32_t i = 0; i < 4; ++i) {
                K_Point* point = PointOf(*widths, i);
                point->fWidth.SetValue(0, 0.01f + 0.001f * i);
                point->fWidth.SetValue(12, 0.02f);
            }
            solid = new Mesh3DLayer;
            document.AddLayer(solid);
            solid->fMesh.Material(0)->name.Set("");
            skin = solid->fMesh.CreateNewMaterial("Skin");
            document.SetSelLayer(&vector);
        }
        // The first point of the shape's edge.
        K_Point* PointOf(K_Shape& shape, int32_t edge) const
        {
            int32_t curve = 0, segment = 0;
            shape.GetEdge(edge, curve, segment);
            return vector.Mesh().GetCurve(curve)->GetPoint(segment);
        }
        // Only this shape of the vector layer selected, the vector layer current.
        void Select(K_Shape* shape)
        {
            document.SetSelLayer(&vector);
            for (int32_t i = 0; i < vector.Mesh().GetNumShapes(); ++i)
                vector.Mesh().GetShape(i)->fSelected = vector.Mesh().GetShape(i) == shape;
        }
        KavoDoc& document;
        MeshLayer& vector;
        K_Shape* plain = nullptr;
        K_Shape* linked = nullptr;
        K_Shape* widths = nullptr;
        // The document owns them.
        K_Style* ink = nullptr;
        K_Style* paper = nullptr;
        Mesh3DLayer* solid = nullptr;
        K_Material3D* skin = nullptr;
    };

    // A brush of 4 x 4 pictures in the process-wide list; the program frees the list's brushes
    // as it shuts down.
    static K_Brush* AddBrush(const char* name, bool color)
    {
        auto* brush = new K_Brush;
        brush->fName.Set(name);
        brush->fIsColor = color;
        EXPECT_EQ(brush->fImage.Allocate(4, 4, 32), 0);
        EXPECT_EQ(brush->fMaskImage.Allocate(4, 4, 32), 0);
        EXPECT_EQ(brush->fTintImage.Allocate(4, 4, 32), 0);
        BrushList().Add(brush);
        return brush;
    }

    // The edit run on an emptied undo history and an unchanged document.
    static EditOutcome Edit(ProbeStyle& style, KavoDoc& document, const std::function<void()>& edit)
    {
        document.PrepUndo(nullptr);
        document.fDirty = false;
        style.fToOwner.clear();
        edit();
        return EditOutcome { document.fUndoLevel, document.fDirty, style.fToOwner };
    }

    bool fAdvanced = false;
};

} // namespace test
