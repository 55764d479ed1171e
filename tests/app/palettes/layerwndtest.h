// The layers panel docked in a running main window in place of the window's own, on documents
// built in code, recording what it tells the main window and the commands it gives itself.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/mainlayer/mainlayer.h"
#include "app/palettes/layerwnd.h"
#include "framework/core/records/qv_message.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/layerview_fixture.h"

namespace test {

class ProbeLayers : public LayerWnd {
public:
    using LayerWnd::LayerWnd;
    void HandleMessage(QV_Message* message) override
    {
        if (message && message->fWhat >= 5000 && message->fWhat < 5300)
            fCommands.push_back(message->fWhat);
        LayerWnd::HandleMessage(message);
    }
    void Send(int32_t what, const char* path = nullptr)
    {
        QV_Message message(what);
        if (path)
            message.Set("path", path);
        HandleMessage(&message);
    }
    // The codes it sent the main window, and the panel commands that reached it.
    std::vector<int32_t> fToOwner;
    std::vector<int32_t> fCommands;

protected:
    void ToOwner(int32_t what) override
    {
        fToOwner.push_back(what);
        LayerWnd::ToOwner(what);
    }
};

class LayersRun : public MainWindowRun {
protected:
    void SetUp() override
    {
        MainWindowRun::SetUp();
        fSaved = { KavoGlobals::InlineLayerNaming, KavoGlobals::AutoCenterNewLayers,
                   KavoGlobals::DisableDrawingToolsNonZero, KavoGlobals::ScaleCompensation };
        KavoGlobals::InlineLayerNaming = false;
        KavoGlobals::AutoCenterNewLayers = false;
    }
    void TearDown() override
    {
        KavoGlobals::InlineLayerNaming = fSaved[0];
        KavoGlobals::AutoCenterNewLayers = fSaved[1];
        KavoGlobals::DisableDrawingToolsNonZero = fSaved[2];
        KavoGlobals::ScaleCompensation = fSaved[3];
        MainWindowRun::TearDown();
    }

    // The window's own panel gives way to a probe docked where it was; the probe leaves again
    // (and forgets its document) when the scope ends.
    class Installed {
    public:
        Installed(KavoWnd& window, KavoDoc* document) : fWindow(window)
        {
            if (LayerWnd* old = window.layerPanel) {
                window.layerPanel = nullptr;
                old->Close();
                delete old;
            }
            fProbe = new ProbeLayers(&window, document);
            window.layerPanel = fProbe;
            fProbe->Dock(window.mainLayer, QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT | QV_View::FOLLOW_BOTTOM);
            window.mainLayer->RenderViews();
        }
        ~Installed()
        {
            fWindow.layerPanel = nullptr;
            fProbe->SetDocument(nullptr);
            fProbe->Close();
            delete fProbe;
        }
        ProbeLayers& operator*() const { return *fProbe; }
        ProbeLayers* operator->() const { return fProbe; }

    private:
        KavoWnd& fWindow;
        ProbeLayers* fProbe;
    };

    static MeshLayer* Vector(const char* name) { return layerviewtest::NewVector(name); }
    // One vector layer, the current one.
    static void AddBase(KavoDoc& document)
    {
        document.AddLayer(Vector("Base"));
        document.SetSelLayer(document.Layer(0));
    }
    // A group kind holding vector layers of the names, expanded.
    template <typename Group = GroupLayer>
    static Group* NewGroup(const char* name, const std::vector<const char*>& children)
    {
        return layerviewtest::NewGroup<Group>(name, children);
    }
    // The names of a group's children, or of the top-level layers, in list order.
    static std::vector<std::string> Names(const KavoDoc& document, const GroupLayer* group = nullptr)
    {
        std::vector<std::string> names;
        const int32_t count = group ? group->CountLayers() : document.CountLayers();
        for (int32_t i = 0; i < count; ++i)
            names.push_back(group ? group->Layer(i)->Name() : document.Layer(i)->Name());
        return names;
    }

    std::array<bool, 4> fSaved = {};
};

} // namespace test
