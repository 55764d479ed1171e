// The note layer's text, its edit-only start, and the layer script after a frame change.
#include "lib_kavo/layers/note/notelayer.h"

#include <memory>
#include <string>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// The host is a table of plain functions with no object to hold state, so the count lives beside
// them.
int gScriptCalls = 0;

int RunFile(const char*)
{
    return 0;
}
int Bind(const char*)
{
    return 0;
}
bool Call(const char*, KavoDoc*, KavoLayer*)
{
    ++gScriptCalls;
    return true;
}
const KavoLayerScriptHost kHost = {RunFile, Bind, Call};

} // namespace

TEST(NoteLayerTest, ANewNoteSaysSoAndIsLeftOutOfRenders)
{
    NoteLayer note;
    EXPECT_EQ(note.LayerType(), LT_NOTE);
    EXPECT_EQ(note.NoteText(), "Empty note.");
    EXPECT_TRUE(note.IsEditOnly());
    EXPECT_EQ(note.CountRenderItems(), 1);

    // Only the second argument differs between the two calls: true asks for a render, false for
    // the editing view.
    KavoDoc doc;
    EXPECT_FALSE(note.IsVisibleAtFrame(&doc, true, false, -1)) << "rendering skips it";
    EXPECT_TRUE(note.IsVisibleAtFrame(&doc, false, false, -1)) << "the editing view shows it";

    // The factory returns a bare pointer that no document takes over here, so the test owns it.
    std::unique_ptr<KavoLayer> made(KavoLayer::CreateLayerOfType(LT_NOTE));
    ASSERT_NE(dynamic_cast<NoteLayer*>(made.get()), nullptr);
    EXPECT_TRUE(made->IsEditOnly());
}

TEST(NoteLayerTest, SettingTheTextDropsEveryDoubleQuoteAndKeepsTheRestInOrder)
{
    // Only the double quote is dropped: the single quotes stay, and the two-byte UTF-8 letters
    // pass through byte for byte.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"say \"cut\" here", "say cut here"},
        {"\"\"", ""},
        {"", ""},
        {"it's 5' tall", "it's 5' tall"},
        {"\xC3\xA9t\xC3\xA9 \"x\"", "\xC3\xA9t\xC3\xA9 x"},
    };
    NoteLayer note;
    for (const auto& c : cases) {
        note.SetNoteText(c.text);
        EXPECT_EQ(std::string(note.NoteText().Buffer()), c.stored) << c.text;
    }
    // Null counts as an empty text. The loop ended on a text that was not empty, so the result
    // comes from this call.
    note.SetNoteText(nullptr);
    EXPECT_TRUE(note.NoteText().IsEmpty());
}

TEST(NoteLayerTest, AFrameChangeRunsTheLayerScript)
{
    test::TempFolder folder{"velmo_notescript"};
    const std::string script = folder.Join("note.lua");
    test::WriteFile(script, "function LayerScript(moho) end\n");
    // The host, the global switch and the document's trust are all set before the layer gets its
    // script.
    KavoLayerScriptHost::Installed = &kHost;
    KavoGlobals::AllowLayerScripts = true;
    KavoDoc doc;
    doc.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    auto* note = new NoteLayer;
    doc.AddLayer(note);
    note->SetLayerScript(script.c_str());

    // Set to zero after the preparations, so that only the frame change is counted.
    gScriptCalls = 0;
    note->SetCurFrame(3);
    EXPECT_EQ(gScriptCalls, 1);
    EXPECT_EQ(note->CurFrame(), 3);

    // Both values are global and outlive the test; left set, they would let layers in later tests
    // run scripts through this host.
    KavoLayerScriptHost::Installed = nullptr;
    KavoGlobals::AllowLayerScripts = false;
}
