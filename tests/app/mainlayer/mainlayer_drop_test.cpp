// Files dropped on the main layer: opened without a document, else imported by their kind.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/palettes/layerwnd.h"
#include "framework/core/records/qv_message.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace fs = std::filesystem;

namespace {

using test::MainLayerRun;
using test::TestKavo;

// A second main layer on the window that keeps every message it is given, with its "path",
// and passes none on, so that a drop's command is seen without running it.
class RecordingLayer : public MainLayer {
public:
    // The base constructor does all the setup, so drops pass through the real DropFile and only
    // the handling of the resulting messages is replaced.
    explicit RecordingLayer(const QV_Rect& rect) : MainLayer(rect) {}
    void HandleMessage(QV_Message* message) override
    {
        // The base class's HandleMessage is not called, so a recorded command has no effect on the
        // document or the window.
        QV_String path;
        message->GetStringCopy("path", path);
        fMessages.emplace_back(message->fWhat, path.Buffer());
    }
    std::vector<std::pair<int32_t, std::string>> fMessages;
};

// All the files except prop.velm hold just an "x", so their kind has to be found from the name and
// not from the content.
class DropRun : public MainLayerRun {
protected:
    void SetUp() override
    {
        MainLayerRun::SetUp();
        for (const char* name : { "clip.avi", "voice.wav", "figure.obj", "figure.gvs", "figure.gvz", "art.svg",
                                  "art.xml", "art.ai", "art.eps", "notes.txt", "PICTURE.PNG", "ART.SVG" })
            test::WriteFile(File(name), "x");
        test::WriteDocument(File("prop.velm"), "Prop");
        // One link has no extension and the other a misleading one. Both can be sorted correctly
        // only by following the link to its target's name.
        fs::create_symlink(File("art.svg"), File("art link"));
        fs::create_symlink(File("voice.wav"), File("voice.txt"));
    }
};

// The complete list of messages is compared, so a drop that sends a second command fails as well
// as one that sends the wrong command.
TEST_F(DropRun, WithADocumentEachKindOfFileSendsItsImportCommand)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        auto* recording = new RecordingLayer(window.ClientRect());
        window.AddLayer(recording);
        recording->SetDocument(window.document);
        const struct {
            const char* name;
            int32_t command;
            std::string path;
        } cases[] = {
            { "clip.avi", 3128, File("clip.avi") },     { "voice.wav", 3133, File("voice.wav") },
            { "figure.obj", 3134, File("figure.obj") }, { "figure.gvs", 3134, File("figure.gvs") },
            { "figure.gvz", 3134, File("figure.gvz") }, { "art.svg", 3129, File("art.svg") },
            { "ART.SVG", 3129, File("ART.SVG") },       { "art.xml", 3129, File("art.xml") },
            { "art.ai", 3130, File("art.ai") },         { "art.eps", 3131, File("art.eps") },
            { "notes.txt", 0, "" },                     { "art link", 3129, File("art.svg") },
            { "voice.txt", 3133, File("voice.wav") },   { "missing.svg", 3129, File("missing.svg") },
        };
        for (const auto& c : cases) {
            // The list grows with each drop, so it is emptied for every row.
            recording->fMessages.clear();
            recording->DropFile(File(c.name).c_str(), QV_Point(0, 0));
            const std::vector<std::pair<int32_t, std::string>> expected =
                c.command ? std::vector<std::pair<int32_t, std::string>> { { c.command, c.path } }
                          : std::vector<std::pair<int32_t, std::string>> {};
            EXPECT_EQ(recording->fMessages, expected) << c.name;
        }
        // A picture or a document goes elsewhere (the layers palette, the main window), and an
        // empty path nowhere.
        recording->fMessages.clear();
        recording->DropFile(File("PICTURE.PNG").c_str(), QV_Point(0, 0));
        recording->DropFile(File("prop.velm").c_str(), QV_Point(0, 0));
        recording->DropFile("", QV_Point(0, 0));
        recording->DropFile(nullptr, QV_Point(0, 0));
        EXPECT_TRUE(recording->fMessages.empty());
        // The layer is detached from the document and its tool state reset while it is still on
        // the window. It must also leave the window before it is deleted, or the window would keep
        // a dangling pointer.
        recording->SetDocument(nullptr);
        recording->ResetToolState();
        window.RemoveLayer(recording);
        delete recording;
    });
}

TEST_F(DropRun, APictureBecomesAnImageLayerThroughTheLayersPaletteOpenedWhenMissing)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        ASSERT_NE(window.layerPanel, nullptr);
        // The palette is floated and then closed, and closing sets the window's pointer to null.
        // The drop below therefore has to open the palette before it can hand the picture over.
        window.layerPanel->Float();
        window.layerPanel->Close();
        ASSERT_EQ(window.layerPanel, nullptr);
        const int32_t layers = doc->CountLayers();
        // The drop through the window, as the desktop delivers it.
        const QV_Rect area = layer.fViews[0]->Frame();
        window.DropFile(File("PICTURE.PNG").c_str(), area.left + 10, area.top + 10, 0);
        EXPECT_NE(window.layerPanel, nullptr) << "opened for the picture";
        ASSERT_EQ(doc->CountLayers(), layers + 1);
        // The new layer must also be the selected one, and it is named after the file, extension
        // included.
        ASSERT_NE(dynamic_cast<ImageLayer*>(doc->fSelLayer), nullptr);
        EXPECT_STREQ(doc->fSelLayer->Name(), "PICTURE.PNG");

        // A picture needs a view to be placed in.
        layer.DeleteViews();
        layer.DropFile(File("PICTURE.PNG").c_str(), QV_Point(0, 0));
        EXPECT_EQ(doc->CountLayers(), layers + 1);
        // The window goes on running after the test body, so it gets a view again.
        layer.SetViewLayout(1);
    });
}

TEST_F(DropRun, ADocumentFileIsImportedIntoTheOpenDocumentAndOpenedWithoutOne)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* doc = window.document;
        const int32_t layers = doc->CountLayers();
        layer.DropFile(File("prop.velm").c_str(), QV_Point(0, 0));
        // The pointer is unchanged, so the file was added to the open document as one more layer
        // and did not replace it.
        ASSERT_EQ(window.document, doc);
        ASSERT_EQ(doc->CountLayers(), layers + 1);
        EXPECT_STREQ(doc->fSelLayer->Name(), "Prop");

        // Without a document any file is opened: a document file becomes the document.
        doc->fDirty = false;
        Send(window, 3112);
        ASSERT_EQ(window.document, nullptr);
        layer.DropFile(File("prop.velm").c_str(), QV_Point(0, 0));
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Path().Buffer(), File("prop.velm").c_str());
        // A single layer shows that the file was opened on its own and not added to the layers of
        // the former document.
        EXPECT_EQ(window.document->CountLayers(), 1);
    });
}

TEST_F(DropRun, WithoutADocumentEveryFileGoesToTheOpenCommand)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        // This layer is never given a document, unlike the one in the first test, and that alone
        // sends each drop to 3111.
        auto* recording = new RecordingLayer(window.ClientRect());
        window.AddLayer(recording);
        // With a document these four names take four different ways, and notes.txt is ignored.
        // Here all of them must give the same command with their own path.
        for (const char* name : { "PICTURE.PNG", "notes.txt", "voice.wav", "prop.velm" }) {
            recording->fMessages.clear();
            recording->DropFile(File(name).c_str(), QV_Point(0, 0));
            EXPECT_EQ(recording->fMessages, (std::vector<std::pair<int32_t, std::string>> { { 3111, File(name) } }))
                << name;
        }
        window.RemoveLayer(recording);
        delete recording;
    });
}

} // namespace
