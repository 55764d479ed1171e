// The documents the main layer's command tests send commands about, and the run that hands one
// to the layer of a started application.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/app/mainlayer/mainlayerrun.h"
#include "tests/app/mainlayer/toolscriptrun.h"
#include "tests/app/modalanswer.h"

namespace test {

// A group holding a bone layer with a chain of three bones, which holds a vector layer with a
// closed curve of four points (0 to 3), an open curve of three (4 to 6) and four shapes: the
// closed curve filled (0), the open curve (1), the closed curve's first two segments (2) and
// its last two (3). Nothing is selected; the vector layer is current.
struct CommandDocument {
    CommandDocument()
    {
        group = new GroupLayer;
        group->SetName("Group");
        doc.AddLayer(group);
        bones = new BoneLayer;
        bones->SetName("Bones");
        group->AddLayer(bones);
        K_Skeleton& skeleton = *bones->Skeleton();
        for (int32_t i = 0; i < 3; ++i) {
            K_Bone* bone = skeleton.AddBone(0);
            bone->fParent = i - 1;
            bone->fAnimPos.SetValue(0, QV_Vector2(i == 0 ? 0.0f : 0.5f, 0.0f));
            bone->fSelected = false;
        }
        skeleton.UpdateBoneMatrix(-1);
        vector = new MeshLayer;
        vector->SetName("Vector");
        bones->AddLayer(vector);
        K_Mesh& drawing = vector->Mesh();
        AddCurve(drawing, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
        AddCurve(drawing, { { 2, 0 }, { 3, 0 }, { 3, 1 } }, false);
        const std::vector<std::vector<std::pair<int32_t, int32_t>>> shapes = {
            { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } }, { { 1, 0 }, { 1, 1 } }, { { 0, 0 }, { 0, 1 } }, { { 0, 2 }, { 0, 3 } }
        };
        for (const auto& edges : shapes) {
            auto* shape = new K_Shape(0);
            for (const auto& edge : edges)
                shape->AppendEdge(edge.first, edge.second, 0);
            drawing.AddShape(shape);
        }
        drawing.SelectNone();
        doc.RebuildLayerList();
        doc.SetSelLayer(vector);
    }

    static void AddCurve(K_Mesh& drawing, const std::vector<std::pair<float, float>>& places, bool closed)
    {
        K_Curve* curve = drawing.AddCurve();
        for (const auto& place : places) {
            K_Point* point = drawing.NewPoint(QV_Vector2(place.first, place.second), 0);
            curve->AddPoint(point, curve->GetNumPoints(), 0);
        }
        curve->fClosed = closed;
    }

    // Undoing a group kind reads its children back as new layers: the pointers follow.
    void FindLayers()
    {
        group = static_cast<GroupLayer*>(doc.Layer(0));
        bones = static_cast<BoneLayer*>(group->Layer(0));
        vector = static_cast<MeshLayer*>(bones->Layer(0));
    }

    K_Mesh& Mesh() { return vector->Mesh(); }
    K_Skeleton& Skeleton() { return *bones->Skeleton(); }
    void SelectPoints(const std::vector<int32_t>& points)
    {
        Mesh().SelectNone();
        for (int32_t i : points)
            Mesh().GetPoint(i)->fSelected = true;
    }

    KavoDoc doc;
    GroupLayer* group;
    BoneLayer* bones;
    MeshLayer* vector;
};

// How often the code is among the codes.
inline int32_t CountOf(const std::vector<int32_t>& codes, int32_t code)
{
    return static_cast<int32_t>(std::count(codes.begin(), codes.end(), code));
}

inline bool Same(const QV_Vector2& a, const QV_Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

// The layer's block as text.
inline std::string SavedText(KavoLayer& layer)
{
    QV_MemStream stream;
    stream.Open(0);
    stream.SetVersion(KavoDoc::kFileVersion);
    layer.Save(stream);
    stream.Rewind();
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

// The mesh's or skeleton's block in a clipboard, as text.
inline std::string ClipboardText(QV_MemStream& clipboard)
{
    clipboard.Rewind();
    std::string text(static_cast<size_t>(clipboard.Size()), '\0');
    if (!text.empty())
        clipboard.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

class MainLayerCommands : public ToolScriptRun {
protected:
    void SetUp() override
    {
        ToolScriptRun::SetUp();
        // The tools the commands select, after those of the tool runs.
        const std::string folder = fRoot + "/program/scripts/tool/";
        // Two tools say when their preferences are reset and their widgets updated.
        const auto resets = [](const std::string& table) {
            return "function " + table + ":ResetPrefs() Log = Log or {} table.insert(Log, 'reset " + table +
                   "') end\nfunction " + table + ":UpdateWidgets(si) Log = Log or {} table.insert(Log, 'widgets " +
                   table + "') end\n";
        };
        WriteFile(folder + "Other.lua", LoggingTool("Other", resets("Other")));
        WriteFile(folder + "QV_TranslateBone.lua", LoggingTool("QV_TranslateBone", resets("QV_TranslateBone")));
        WriteFile(folder + "QV_TranslateLayer.lua", LoggingTool("QV_TranslateLayer"));
        WriteFile(folder + "_tool_list.txt", ReadFile(folder + "_tool_list.txt") +
                                                 " tool QV_TranslateBone n tool QV_TranslateLayer l");
        fSaved = { KavoGlobals::GridOn,         KavoGlobals::GridSnapping,       KavoGlobals::NTSCSafe,
                   KavoGlobals::HideOffscreen,  KavoGlobals::HideControlledBones, KavoGlobals::FrameSkipping,
                   KavoGlobals::MuteSoundtrack, KavoGlobals::BeginnerMode,       KavoGlobals::TopStatusBar };
    }
    void TearDown() override
    {
        bool* flags[] = { &KavoGlobals::GridOn,         &KavoGlobals::GridSnapping,        &KavoGlobals::NTSCSafe,
                          &KavoGlobals::HideOffscreen,  &KavoGlobals::HideControlledBones, &KavoGlobals::FrameSkipping,
                          &KavoGlobals::MuteSoundtrack, &KavoGlobals::BeginnerMode,        &KavoGlobals::TopStatusBar };
        for (size_t i = 0; i < fSaved.size(); ++i)
            *flags[i] = fSaved[i];
        ToolScriptRun::TearDown();
    }

    // The check runs with the document handed to the main layer, which gets the window's own
    // document back afterwards.
    void WithDocument(const std::function<void(MainLayer&, CommandDocument&, KavoWnd&)>& check)
    {
        RunApp([&](TestKavo& app, KavoWnd& window) {
            fApp = &app;
            MainLayer& layer = *window.mainLayer;
            KavoDoc* shown = layer.Document();
            CommandDocument fixture;
            layer.SetDocument(&fixture.doc);
            // Without an open document the window shows no canvas.
            if (!layer.fActiveView)
                layer.SetViewLayout(1);
            check(layer, fixture, window);
            layer.SetDocument(shown);
            fApp = nullptr;
        });
    }

    // The command through the layer's dispatch, with the flags set in it.
    static void Command(MainLayer& layer, int32_t what, const std::vector<const char*>& flags = {})
    {
        QV_Message message(what);
        for (const char* flag : flags)
            message.Set(flag, true);
        layer.DispatchMessage(&message);
    }

    // The codes received since the mark, the command itself first.
    static std::vector<int32_t> ReceivedSince(const MainLayer& layer, size_t mark)
    {
        return std::vector<int32_t>(layer.fReceived.begin() + static_cast<std::ptrdiff_t>(mark), layer.fReceived.end());
    }

    // The script name of the active tool; empty for none.
    static std::string ActiveToolName(const MainLayer& layer)
    {
        return layer.fActiveTool ? layer.fActiveTool->fTableName.Buffer() : "";
    }

    ModalAnswers fAnswers;
    std::vector<bool> fSaved;
    // The application of the run WithDocument makes.
    TestKavo* fApp = nullptr;
};

} // namespace test
