// The note layer's block: its lines, reading it back (alone and inside a document), and the
// failure texts of damaged blocks.
#include "lib_kavo/layers/note/notelayer.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

namespace {

class NoteBlockTest : public test::LayerBlockTest {
protected:
    // The note's values alone, as the text after the generic part.
    static std::string NoteBlock(const std::string& body) { return "{\n### note layer values\n" + body + "}\n"; }

};

} // namespace

TEST_F(NoteBlockTest, TheNoteLineFollowsTheGenericValuesAndAnEmptyLine)
{
    NoteLayer note;
    note.SetName("To do");
    note.SetNoteText("fix the \"left\" hand");

    const std::string text = ToMemory(note);
    const std::vector<std::string> lines = test::Lines(text);
    // The lines are looked up from the end, as the generic part may be of any length. With five
    // lines, the last one empty, last is 3 and last - 3 is 0, so no unsigned index wraps below
    // zero.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "{");
    EXPECT_EQ(lines[1], "### generic layer values");
    // A final newline may leave an empty string at the end of the list; it is stepped over so that
    // last is the closing brace.
    const size_t last = lines.back().empty() ? lines.size() - 2 : lines.size() - 1;
    EXPECT_EQ(lines[last], "}");
    EXPECT_EQ(lines[last - 1], "note_text \"fix the left hand\"");
    EXPECT_EQ(lines[last - 2], "### note layer values");
    EXPECT_EQ(lines[last - 3], "") << "an empty line after the generic values";

    const std::string top = "\n\t### note layer values\n\tnote_text \"fix the left hand\"\n}\n";
    // Both sizes are unsigned: without this check a short text would make the start of substr wrap
    // to a huge number.
    ASSERT_GT(text.size(), top.size());
    EXPECT_EQ(text.substr(text.size() - top.size()), top);

    // Nested one level, every line moves in with it and the brace closes at that level.
    const std::string nested = ToMemory(note, 1);
    // At level 1 the note's own lines stand behind two tabs and the closing brace behind one,
    // against one and none above.
    const std::string ending = "\n\t\t### note layer values\n\t\tnote_text \"fix the left hand\"\n\t}\n";
    ASSERT_GT(nested.size(), ending.size());
    EXPECT_EQ(nested.substr(nested.size() - ending.size()), ending);
}

TEST_F(NoteBlockTest, ABlockReadsBackTheSameTextAndFlags)
{
    NoteLayer note;
    note.SetName("Reminder");
    // The quotes are gone once the text is set, but the # and the } are written inside the quoted
    // value. They must come back as text there, not start a comment or close the block.
    note.SetNoteText("two \"quoted\" words, a # and a } inside");
    // A new note is edit-only, so only the other value can show that the flag went through the
    // text.
    note.SetEditOnly(false);
    note.fTranslation.SetValue(0, QV_Vector3(0.5f, -0.25f, 0.0f));
    note.ActivatePose("wave", true);
    note.ActivatePose(nullptr, false);
    const std::string text = ToMemory(note);

    NoteLayer back;
    // The pose put in beforehand tells a reader that starts afresh from one that adds to what the
    // layer already holds.
    back.ActivatePose("old", true);
    back.ActivatePose(nullptr, false);
    ASSERT_TRUE(Load(back, text)) << Error();
    // Equal texts cover every value that is written, but a value lost in writing would be missing
    // from both. The values set above are therefore checked by themselves as well.
    EXPECT_EQ(ToMemory(back), text);
    EXPECT_EQ(back.NoteText(), "two quoted words, a # and a } inside");
    EXPECT_EQ(back.name, "Reminder");
    EXPECT_FALSE(back.IsEditOnly()) << "the generic flag was written and read";
    EXPECT_FLOAT_EQ(back.fTranslation.GetValue(0).x, 0.5f);
    EXPECT_FALSE(back.HasPose("old")) << "reading starts without actions";

    // Absent keywords keep the new note's values; comments are passed over.
    NoteLayer sparse;
    ASSERT_TRUE(Load(sparse, NoteBlock("# nothing here\n"))) << Error();
    EXPECT_EQ(sparse.NoteText(), "Empty note.");
    EXPECT_TRUE(sparse.IsEditOnly());
    // An empty quoted text is a value of its own and replaces "Empty note.", unlike the absent
    // keyword above.
    NoteLayer empty;
    ASSERT_TRUE(Load(empty, NoteBlock("note_text \"\"\n"))) << Error();
    EXPECT_TRUE(empty.NoteText().IsEmpty());
}

TEST_F(NoteBlockTest, ADocumentBringsTheNoteBackAsANoteLayer)
{
    KavoDoc doc;
    auto* note = new NoteLayer;
    note->SetName("Note");
    note->SetNoteText("check timing at \"frame 12\"");
    doc.AddLayer(note);

    const std::string text = test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
    QV_MemStream stream;
    test::FillStream(stream, text);
    KavoDoc back(stream);
    // The constructor does the reading and cannot return a failure, so the flag is looked at
    // before anything in the document is used.
    ASSERT_FALSE(back.fReadError) << stream.ErrorText().Buffer();
    ASSERT_EQ(back.CountLayers(), 1);
    // The cast gives null if the document made a layer of another kind, even one that carries the
    // same name.
    auto* read = dynamic_cast<NoteLayer*>(back.Layer(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->NoteText(), "check timing at frame 12");
    EXPECT_TRUE(read->IsEditOnly());
}

TEST_F(NoteBlockTest, ReadFailuresNameTheNoteLayersSource)
{
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"an unquoted text", NoteBlock("note_text hello\n"), test::ReadError("notelayer", 3, 41)},
        {"a text without its closing quote", "{\n### note layer values\nnote_text \"open",
         test::ReadError("notelayer", 3, 41)},
        {"a block that stops short", "{\n### note layer values\nnote_text \"x\"\n",
         test::ReadError("notelayer", 4, 27)},
        {"a word of no block", NoteBlock("note_colour 3\n"), "Unknown keyword: note_colour at line 3"},
        {"a generic value that cannot be read", NoteBlock("edit_only perhaps\n"),
         test::ReadError("kavolayer", 3, 4071)},
    };
    // Each case gets a new note, so nothing left by one failed read can reach the next.
    for (const auto& c : cases) {
        NoteLayer note;
        EXPECT_FALSE(Load(note, c.text)) << c.what;
        EXPECT_EQ(Error(), c.error) << c.what;
    }

    NoteLayer note;
    EXPECT_FALSE(Load(note, NoteBlock("note_text \"kept\"\nnote_size 2\n")));
    EXPECT_EQ(note.NoteText(), "kept") << "what was read before stays";
    EXPECT_EQ(Error(), "Unknown keyword: note_size at line 4");
}

TEST_F(NoteBlockTest, DamagedBlocksNeverCrashOrHangAndFailWithASoundText)
{
    NoteLayer note;
    note.SetName("Note");
    note.SetNoteText("a note with several words");
    note.fTranslation.SetValue(10, QV_Vector3(0.5f, 0.0f, 0.0f));
    const std::string original = ToMemory(note);
    test::HostileReader<NoteLayer> reader{
        [] { return std::make_unique<NoteLayer>(); },
        [](NoteLayer& layer, QV_IoStream& stream) { return layer.Load(stream); },
        [](NoteLayer& layer) {
            // Frame 11 lies past the key at frame 10, so a layer read from a damaged block has its
            // channels used there and is then written out. The written text is dropped; getting
            // through both steps is the test.
            layer.SetCurFrame(11);
            test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 47, 400, 60, 200));
}
