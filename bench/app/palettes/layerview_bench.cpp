// A redraw of the layers panel's tree, which runs on every palette refresh: 200 layers in
// nested groups, all expanded, drawn into a 220 x 800 view.
#include <benchmark/benchmark.h>

#include <string>

#include "app/palettes/layerview.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

GroupLayer* NewGroup(const std::string& name)
{
    auto* group = new GroupLayer;
    group->SetName(name.c_str());
    // The row count depends on this: a group's children get rows of their own while it is
    // expanded.
    group->Expand(true);
    return group;
}

// Eight top-level groups of four groups of five vector layers each: 200 layers, every one of
// them a row.
void BuildNestedDocument(KavoDoc& document)
{
    // Groups count as layers too: 8 outer + 8 x 4 = 32 inner + 32 x 5 = 160 vector layers make
    // 200. Names repeat between groups, so a name does not identify a row.
    for (int32_t top = 0; top < 8; ++top) {
        GroupLayer* outer = NewGroup("Group " + std::to_string(top));
        for (int32_t middle = 0; middle < 4; ++middle) {
            GroupLayer* inner = NewGroup("Part " + std::to_string(middle));
            for (int32_t leaf = 0; leaf < 5; ++leaf) {
                auto* layer = new MeshLayer;
                layer->SetName(("Layer " + std::to_string(leaf)).c_str());
                inner->AddLayer(layer);
            }
            outer->AddLayer(inner);
        }
        document.AddLayer(outer);
    }
    // Runs once, after the last group is attached, so that it covers the whole tree.
    document.FullDepthSort();
    document.SetSelLayer(document.Layer(3));
}

void BM_LayerTreeRedraw(benchmark::State& state)
{
    QV_App app;
    QV_App::OverrideProgramFolder(VELMO_SOURCE_DIR);
    BuildAlphaTables();
    CreateBuiltinFonts();
    {
        // The inner block ends the lives of the layer and then the document before the images and
        // fonts are released below.
        KavoDoc document;
        BuildNestedDocument(document);
        QV_Layer layer;
        layer.Resize(800, 220);
        auto* scroller = new QV_ScrollingView(220, 800, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        layer.AddView(scroller);
        auto* view = new LayerView(scroller);
        // The scroller gets the view twice: as its content and as a child of its viewport.
        scroller->fContent = view;
        scroller->fViewport->AddChild(view);
        view->SetDocument(&document);
        // Building the document and the views stays outside the loop, so only the redraw is timed.
        for (auto _ : state)
            view->Redraw();
        // Should read 200; another number means the timing belongs to a different tree.
        state.counters["rows"] = view->RowCount();
        // Detaches the view while the document still exists.
        view->SetDocument(nullptr);
    }
    ReleaseResourceImages();
    DeleteFonts();
    QV_App::OverrideProgramFolder("");
}
BENCHMARK(BM_LayerTreeRedraw)->Unit(benchmark::kMillisecond);

} // namespace
