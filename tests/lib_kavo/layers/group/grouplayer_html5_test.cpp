// The group's part of a scene export: its HTML5 lines, and the hand-over to its children.
#include "lib_kavo/layers/group/grouplayer.h"

#include <string>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

namespace {

// A child that writes down the export kind and the group it was placed in.
class ExportWatcher : public MeshLayer {
public:
    // The log is held by reference, so watchers in different groups write to one list and its
    // order is the order of export. The list must outlive the watchers, which is why tests declare
    // it before the document.
    explicit ExportWatcher(std::vector<std::string>& log) : fLog(log) {}
    // Doesn't call the mesh layer's export and writes nothing to the stream, so the text a test
    // compares holds the group's lines alone.
    void ExportHTML5(QV_IoStream&, int32_t exportKind, QV_Message* values) override
    {
        // The name is read during the call, because the group sets it for its children and
        // restores it afterwards.
        QV_String group;
        values->GetStringCopy("currentGroup", group);
        fLog.push_back(std::to_string(exportKind) + " in " + group.Buffer());
    }

private:
    std::vector<std::string>& fLog;
};

// Runs the group's export into a string. The record is passed as it is, not as a copy, so the test
// can check afterwards that the group put back what it changed.
std::string Exported(GroupLayer& group, QV_Message& values, int32_t kind = 3, int32_t indent = 0)
{
    return test::WrittenText([&](QV_IoStream& stream) { group.ExportHTML5(stream, kind, &values); }, indent);
}

// The tail of the transform for a group with nothing set. The last translate undoes the first by
// negating the origin, and a negated 0.0f prints as -0.000000, so the minus signs belong in the
// text.
const char* const kPlainTransform =
    "dojox.gfx.matrix.translate(0.000000, 0.000000), dojox.gfx.matrix.translate(0.000000, 0.000000), "
    "dojox.gfx.matrix.rotateAt(0.000000, 0, 0), dojox.gfx.matrix.scale(1.000000, 1.000000), "
    "dojox.gfx.matrix.translate(-0.000000, -0.000000));";

} // namespace

TEST(GroupHtml5Test, EachGroupBecomesAVariableInsideItsParentsWithItsTransformAndItsFrames)
{
    std::vector<std::string> log;
    KavoDoc doc;
    // This layer takes number 0 in the document, so the group becomes g1 and the inner group g2.
    // Without it the numbers in the expected text would shift.
    doc.AddLayer(new MeshLayer);
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    GroupLayer* inner = new GroupLayer;
    group->AddLayer(inner);
    // The inner group was added before the second watcher, so its own watcher reports first. The
    // second report then shows whether the name went back from g2 to g1.
    inner->AddLayer(new ExportWatcher(log));
    group->AddLayer(new ExportWatcher(log));
    group->origin = QV_Vector2(0.5f, -0.25f);
    group->fTranslation.SetValue(0, QV_Vector3(1.0f, 2.0f, 0.0f));
    group->fRotationZ.SetValue(0, 0.5f);
    // The scale has a different key at each of the frames 0 to 3. The first export ends at frame
    // 2, so the 9.0 at frame 3 must not show up until the second one.
    group->fScale.SetValue(0, QV_Vector3(2.0f, 3.0f, 1.0f));
    group->fScale.SetValue(1, QV_Vector3(2.5f, 3.0f, 1.0f));
    group->fScale.SetValue(2, QV_Vector3(3.0f, 3.0f, 1.0f));
    group->fScale.SetValue(3, QV_Vector3(9.0f, 9.0f, 1.0f));

    QV_Message values;
    values.Set("startFrame", 0);
    values.Set("endFrame", 2);
    values.Set("currentGroup", "scene");
    // A row holds the translation x and y, the rotation, the scale x and y, and the origin x and
    // y. Frames 0 to 2 give three rows that differ only in the x scale: 2.0, 2.5 and 3.0. The
    // inner group is not animated, so it gets no rows, and the leading tabs come from the indent
    // of 1.
    const std::string expected =
        "\tg1 = scene.createGroup();\n"
        "\tg1_xform = dojox.gfx.matrix.multiply(dojox.gfx.matrix.translate(0.500000, -0.250000), "
        "dojox.gfx.matrix.translate(1.000000, 2.000000), dojox.gfx.matrix.rotateAt(0.500000, 0, 0), "
        "dojox.gfx.matrix.scale(2.000000, 3.000000), dojox.gfx.matrix.translate(-0.500000, 0.250000));\n"
        "\tg1.applyTransform(g1_xform);\n"
        "\telements.push([g1, ["
        "[1.000000, 2.000000, 0.500000, 2.000000, 3.000000, 0.500000, -0.250000], "
        "[1.000000, 2.000000, 0.500000, 2.500000, 3.000000, 0.500000, -0.250000], "
        "[1.000000, 2.000000, 0.500000, 3.000000, 3.000000, 0.500000, -0.250000]], null]);\n"
        "\n"
        "\tg2 = g1.createGroup();\n"
        "\tg2_xform = dojox.gfx.matrix.multiply(" + std::string(kPlainTransform) + "\n"
        "\tg2.applyTransform(g2_xform);\n"
        "\n";
    EXPECT_EQ(Exported(*group, values, 3, 1), expected);
    EXPECT_EQ(log, (std::vector<std::string> {"3 in g2", "3 in g1"})) << "restored after the inner group";
    QV_String current;
    values.GetStringCopy("currentGroup", current);
    EXPECT_STREQ(current.Buffer(), "scene");

    // The start frame picks the values of the transform.
    values.Set("startFrame", 3);
    // Start and end are both 3, so the range is inclusive and still gives one row, with the scale
    // 9.0 from the last key.
    values.Set("endFrame", 3);
    const std::string later = Exported(*group, values);
    EXPECT_NE(later.find("dojox.gfx.matrix.scale(9.000000, 9.000000)"), std::string::npos) << later;
    EXPECT_NE(later.find("elements.push([g1, [[1.000000, 2.000000, 0.500000, 9.000000, 9.000000, 0.500000, "
                         "-0.250000]], null]);"),
              std::string::npos)
        << later;
}

TEST(GroupHtml5Test, FramesArePushedOnlyForAnimatedTranslationRotationOrScale)
{
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*animate)(GroupLayer&);
        bool pushed;
    };
    // Each change is a key at frame 5, past the exported end frame 1, so it is being animated that
    // brings the rows, not a value that differs inside the range. Tilting about X and fading have
    // no column in a row and bring none.
    const Case cases[] = {
        {"still", [](GroupLayer&) {}, false},
        {"moving", [](GroupLayer& g) { g.fTranslation.SetValue(5, QV_Vector3(1.0f, 0.0f, 0.0f)); }, true},
        {"turning", [](GroupLayer& g) { g.fRotationZ.SetValue(5, 1.0f); }, true},
        {"growing", [](GroupLayer& g) { g.fScale.SetValue(5, QV_Vector3(2.0f, 2.0f, 1.0f)); }, true},
        {"tilting in 3D", [](GroupLayer& g) { g.fRotationX.SetValue(5, 1.0f); }, false},
        {"fading", [](GroupLayer& g) { g.fAlpha.SetValue(5, 0.5f); }, false},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps one case's keys out of the next and makes the group
        // number 0, which is the g0 looked for below.
        KavoDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        c.animate(*group);
        QV_Message values;
        values.Set("currentGroup", "topGroup");
        values.Set("endFrame", 1);
        const std::string text = Exported(*group, values);
        EXPECT_EQ(text.find("elements.push([g0, [[") != std::string::npos, c.pushed) << c.what << "\n" << text;
        // Stops the test before the next line, where a text shorter than 4 characters would wrap
        // the unsigned subtraction and make substr throw.
        ASSERT_GE(text.size(), 4u);
        EXPECT_EQ(text.substr(text.size() - 4), ");\n\n") << "an empty line ends the group's part: " << c.what;
    }
}

TEST(GroupHtml5Test, OnlyNamesTheExportMadeItselfGoIntoTheCode)
{
    struct Case {
        const char* what;
        const char* currentGroup;
        bool withDocument;
        const char* firstLine;
    };
    // The parent's name is written straight into a statement, so a missing or empty one, or one
    // with punctuation or a line break, is replaced by topGroup. Plain names such as g7 and scene
    // are used as given.
    const Case cases[] = {
        {"a parent variable", "g7", true, "g0 = g7.createGroup();"},
        {"no parent named", nullptr, true, "g0 = topGroup.createGroup();"},
        {"an empty parent", "", true, "g0 = topGroup.createGroup();"},
        {"a parent that would end the statement", "x.y);alert(document.cookie);//", true,
         "g0 = topGroup.createGroup();"},
        {"a parent over two lines", "a\nb", true, "g0 = topGroup.createGroup();"},
        {"no document to number the group", "scene", false, "g = scene.createGroup();"},
    };
    for (const Case& c : cases) {
        KavoDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        // The group is cut off from the document after being added, so it has no number to take
        // and its variable is plain g. The parent's name doesn't depend on the document and is
        // still used.
        if (!c.withDocument)
            group->SetDocument(nullptr);
        QV_Message values;
        // Leaves the field out of the record altogether for the case without a parent, which is
        // different from the row that sets it to an empty text.
        if (c.currentGroup)
            values.Set("currentGroup", c.currentGroup);
        const std::string text = Exported(*group, values);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << c.what;
        // The replacement topGroup must not leak into the record: the caller finds its own name
        // there even where the group refused to write it.
        QV_String current;
        values.GetStringCopy("currentGroup", current);
        EXPECT_STREQ(current.Buffer(), c.currentGroup ? c.currentGroup : "") << "handed back unchanged: " << c.what;
    }
}

TEST(GroupHtml5Test, OtherExportKindsPassThroughToEveryChildWithoutWritingAnything)
{
    std::vector<std::string> log;
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    GroupLayer* inner = new GroupLayer;
    group->AddLayer(new ExportWatcher(log));
    group->AddLayer(inner);
    inner->AddLayer(new ExportWatcher(log));
    // For these kinds the group makes no variable, so it doesn't change the name either: the
    // watcher inside the inner group also reports outer.
    for (int32_t kind : {1, 2}) {
        QV_Message values;
        values.Set("currentGroup", "outer");
        EXPECT_EQ(Exported(*group, values, kind), "") << kind;
    }
    EXPECT_EQ(log, (std::vector<std::string> {"1 in outer", "1 in outer", "2 in outer", "2 in outer"}));

    // Without a record the export still reaches the children, with one of the group's own.
    log.clear();
    // With no record passed in, the children still find a group name to read. Counting runs
    // through the whole tree: the group is 0, the first watcher 1 and the inner group 2, hence g0
    // and g2.
    std::string text = test::WrittenText([group](QV_IoStream& stream) { group->ExportHTML5(stream, 3, nullptr); });
    EXPECT_EQ(text.substr(0, text.find('\n')), "g0 = topGroup.createGroup();");
    EXPECT_EQ(log, (std::vector<std::string> {"3 in g0", "3 in g2"})) << "the watcher is number 1";
}
