// The SVG reader's markup, states and progress: small texts read in memory, the states seen
// through the observer.
#include "lib_kavo/import/svgreader.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/import/svg_fixtures.h"

namespace {

using test::ReadSvg;
using test::SvgDocument;

// Flattens the elements the observer saw into their names, in the order seen, so that one
// comparison catches an element that is missing, extra or out of place.
std::vector<std::string> Names(const test::SvgRead& read)
{
    std::vector<std::string> names;
    for (const test::SvgElementSeen& seen : read.elements)
        names.push_back(seen.name);
    return names;
}

// Shared between RecordProgress, which gets only the two values and has nowhere else to put them,
// and the progress test. Entries pile up across reads, so a test must clear the list before it
// starts one.
std::vector<std::pair<bool, float>> gProgress;

void RecordProgress(bool done, float fraction)
{
    gProgress.emplace_back(done, fraction);
}

} // namespace

TEST(SvgReader, AGroupsTransformReachesItsChildrenInTheOrderOfItsList)
{
    // The list works on a point from its right end. (1,0) is first scaled to (2,0) and then moved
    // to (12,20), while the origin goes straight to (10,20). Joined the other way round, the
    // origin would land at (20,40).
    const test::SvgRead read =
        ReadSvg(SvgDocument("<g transform=\"translate(10,20) scale(2)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></g>"
                            "<line transform='translate(1)'/>"));
    ASSERT_TRUE(read.parsed) << read.failure;
    ASSERT_EQ(Names(read), (std::vector<std::string>{"g", "line", "line"}));
    const SvgMatrix& m = read.elements[1].state.fMatrix;
    EXPECT_FLOAT_EQ(m.Apply(0, 0).x, 10);
    EXPECT_FLOAT_EQ(m.Apply(0, 0).y, 20);
    EXPECT_FLOAT_EQ(m.Apply(1, 0).x, 12);
    EXPECT_FLOAT_EQ(m.Apply(1, 0).y, 20);
    // If the group's matrix were still in force, e would be 10 + 2 * 1 = 12 instead of 1.
    EXPECT_FLOAT_EQ(read.elements[2].state.fMatrix.e, 1) << "single-quoted, and outside the group";
}

TEST(SvgReader, StylesComeDownFromGroupsAndAnElementsOwnStaysWithIt)
{
    // Opacity multiplies down the tree and acts on fill and stroke alike: 0.5 of the group times
    // 0.5 of the rect gives 0.25. The circle has no opacity of its own and keeps the group's 0.5.
    const test::SvgRead read = ReadSvg(SvgDocument(
        "<g opacity=\"0.5\" fill=\"red\"><rect opacity=\"0.5\" style=\"fill:#00f\" fill=\"lime\"/>"
        "<circle stroke=\"indigo\" stroke-width=\"2mm\"/></g><ellipse/>"));
    ASSERT_TRUE(read.parsed) << read.failure;
    const SvgGraphicState rect = read.First("rect");
    EXPECT_FLOAT_EQ(rect.fFillOpacity, 0.25f);
    EXPECT_FLOAT_EQ(rect.fStrokeOpacity, 0.25f);
    // Attributes apply in the order they are written, so the style sets blue first and the fill
    // attribute then replaces it with lime. CSS would let the style win, but this reader does not
    // rank the two.
    EXPECT_EQ(rect.fFillColor, 0x00FF00u) << "the presentation attribute came last";
    const SvgGraphicState circle = read.First("circle");
    EXPECT_EQ(circle.fFillColor, 0xFF0000u) << "the rect's own fill stayed with it";
    EXPECT_FLOAT_EQ(circle.fFillOpacity, 0.5f);
    EXPECT_TRUE(circle.fStrokeOn);
    EXPECT_EQ(circle.fStrokeColor, 0x4B0082u);
    // Lengths count 90 units to the inch: 2 mm is 2 * 90 / 25.4 = 7.086614.
    EXPECT_NEAR(circle.fStrokeWidth, 7.086614f, 1e-5f);
    // The ellipse stands after the closing tag of the group, so it must show the defaults again:
    // black fill, full opacity and no stroke.
    const SvgGraphicState ellipse = read.First("ellipse");
    EXPECT_EQ(ellipse.fFillColor, 0u);
    EXPECT_FLOAT_EQ(ellipse.fFillOpacity, 1.0f);
    EXPECT_FALSE(ellipse.fStrokeOn);
}

TEST(SvgReader, EntityReferencesExpandIntoTheStylesThatNameThem)
{
    // The entities are replaced before the style is parsed. The rect's style becomes
    // "fill:red;fill:#00FF00;stroke:#000000;", where the later fill wins and the stroke is
    // switched on.
    const std::string prolog =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n"
        "  <!ENTITY st0 \"fill:#00FF00;stroke:#000000;\">\n"
        "  <!ENTITY st1 \"stroke:none;fill:none;\">\n"
        "  <!ENTITY st2 'fill:blue;'>\n"
        "]>\n";
    const test::SvgRead read = ReadSvg(prolog + SvgDocument(
        "<rect style=\"fill:red;&st0;\"/>"
        "<g stroke=\"red\"><circle style=\"&st1;\"/></g>"
        "<ellipse style=\"&st2;\"/>"
        "<line style=\"&amp;st0;\"/>"));
    ASSERT_TRUE(read.parsed) << read.failure;
    const SvgGraphicState rect = read.First("rect");
    EXPECT_EQ(rect.fFillColor, 0x00FF00u);
    EXPECT_TRUE(rect.fStrokeOn);
    EXPECT_EQ(rect.fStrokeColor, 0u);
    const SvgGraphicState circle = read.First("circle");
    EXPECT_FALSE(circle.fStrokeOn) << "stroke:none in the entity switches the stroke off";
    EXPECT_FALSE(circle.fFillOn);
    EXPECT_EQ(read.First("ellipse").fFillColor, 0x0000FFu) << "the first entity of the subset is not swallowed";
    // The escaped ampersand leaves the characters "&st0;" in the style. They are not expanded a
    // second time, and as a declaration without a colon they change nothing, so the fill stays at
    // its default black.
    EXPECT_EQ(read.First("line").fFillColor, 0u) << "an escaped reference is only text";
}

TEST(SvgReader, MarkupThatIsNotAnElementMakesNone)
{
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> names;
    };
    // Two results come from skipping that does not count depth. The first closing defs tag ends
    // it, so a rect still inside the outer defs is seen. A path nested in a path makes no element,
    // though the rect beside it does, and a path after the outer one has closed counts again.
    const Case cases[] = {
        {"comment", "<!-- <rect/> --><circle/>", {"circle"}},
        {"CDATA section", "<![CDATA[<rect/>]]>", {}},
        {"processing instruction", "<?velmo <rect/> ?>", {}},
        {"quoted >", "<g data=\"a>b\" transform=\"translate(5)\"><rect/></g>", {"g", "rect"}},
        {"rect without attributes", "<rect/>", {"rect"}},
        {"unknown elements push nothing", "<text fill=\"red\"><rect/></text><use/><linearGradient/>", {"rect"}},
        {"names are case-sensitive", "<RECT/><Path d=\"M0 0\"/>", {}},
        {"defs", "<defs><rect/><g><circle/></g></defs><ellipse/>", {"ellipse"}},
        {"a nested defs ends the skipping", "<defs><defs></defs><rect/></defs><circle/>", {"rect", "circle"}},
        {"path inside path", "<path d=\"\"><path/><rect/></path><path/>", {"path", "rect", "path"}},
    };
    for (const Case& c : cases) {
        const test::SvgRead read = ReadSvg(SvgDocument(c.body));
        ASSERT_TRUE(read.parsed) << c.what << ": " << read.failure;
        EXPECT_EQ(Names(read), c.names) << c.what;
    }
    // The names alone would not show whether the tag was cut at the quoted bracket. The translate
    // stands after it, so e = 5 proves that the attributes behind it were read too.
    const test::SvgRead quoted = ReadSvg(SvgDocument("<g data=\"a>b\" transform=\"translate(5)\"><rect/></g>"));
    EXPECT_FLOAT_EQ(quoted.First("rect").fMatrix.e, 5);
    const test::SvgRead unknown = ReadSvg(SvgDocument("<text fill=\"red\"><rect/></text>"));
    // The text element saves no state, so its red does not reach the rect, which keeps the default
    // black.
    EXPECT_EQ(unknown.First("rect").fFillColor, 0u);
}

TEST(SvgReader, AGroupEndedWhereItsStartWasSkippedLeavesTheOuterStates)
{
    // The start of the blue group lies inside defs and saves no level, so its end tag must not
    // drop one either. If it did, the red group's state would be gone before the rect is read, and
    // the rect would come out black.
    const test::SvgRead read =
        ReadSvg(SvgDocument("<g fill=\"red\"><defs><g fill=\"blue\"></g></defs><rect/></g><circle/>"));
    ASSERT_TRUE(read.parsed) << read.failure;
    EXPECT_EQ(read.First("rect").fFillColor, 0xFF0000u);
    EXPECT_EQ(read.First("circle").fFillColor, 0u);
}

TEST(SvgReader, GroupsBeyondTheLastLevelShareItAndTheirEndsLeaveTheOuterLevels)
{
    // Group k moves by k along x: group 127 takes the last level, 128 to 130 share it.
    std::string body;
    // Since each group adds 1 to e, the matrix of a shape tells which groups' moves its state
    // holds.
    for (int k = 1; k <= 130; ++k)
        body += "<g transform=\"translate(1)\">";
    body += "<rect/>";
    // The ends are written from the innermost group outwards, with a shape after the ends of
    // groups 128, 127 and 2. Groups 128 to 130 wrote their moves into the level of group 127, so
    // the circle still reads 130. The end of group 127 uncovers level 126, which was not touched.
    for (int k = 130; k >= 1; --k) {
        body += "</g>";
        if (k == 128)
            body += "<circle/>";
        if (k == 127)
            body += "<ellipse/>";
        if (k == 2)
            body += "<line/>";
    }
    body += "<polygon/>";
    const test::SvgRead read = ReadSvg(SvgDocument(body));
    ASSERT_TRUE(read.parsed) << read.failure;
    EXPECT_FLOAT_EQ(read.First("rect").fMatrix.e, 130);
    EXPECT_FLOAT_EQ(read.First("circle").fMatrix.e, 130) << "inside group 127, whose level the deeper ones shared";
    EXPECT_FLOAT_EQ(read.First("ellipse").fMatrix.e, 126);
    EXPECT_FLOAT_EQ(read.First("line").fMatrix.e, 1);
    EXPECT_FLOAT_EQ(read.First("polygon").fMatrix.e, 0);
}

TEST(SvgReader, TextThatIsNotWellFormedFailsWithExpatsMessageAndLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::string failure;
    };
    const Case cases[] = {
        {"attribute without a value", "<svg>\n<rect fill/>\n</svg>", "line 2"},
        {"unclosed element", "<svg>\n<g>\n</svg>", "mismatched tag, line 3"},
        {"undefined entity", "<svg>\n\n<rect fill=\"&nope;\"/></svg>", "undefined entity, line 3"},
        {"no element", "   \n", "no element found, line 2"},
        {"external entity in an attribute",
         "<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]><svg><rect fill=\"&e;\"/></svg>", "line 1"},
    };
    for (const Case& c : cases) {
        const test::SvgRead read = ReadSvg(c.text);
        EXPECT_FALSE(read.parsed) << c.what;
        // The expected text is looked for anywhere in the message, so the cases that name only a
        // line leave the wording open.
        EXPECT_NE(read.failure.find(c.failure), std::string::npos) << c.what << ": " << read.failure;
    }
}

TEST(SvgReader, ProgressIsReportedAtOnceThenAtMostEveryTwoPercent)
{
    // One repeat is about 0.05 percent of the text, far finer than the 2 percent step, so the
    // spacing of the reports comes from the reader's own limit and not from the size of the
    // elements.
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "<g fill=\"red\"><rect/></g>";
    const std::string text = SvgDocument(body);
    gProgress.clear();
    ASSERT_TRUE(ReadSvg(text, nullptr, RecordProgress).parsed);
    ASSERT_GE(gProgress.size(), 40u);
    // One report at 0 and then steps of more than 0.02 leave room for at most 50 more up to 1.0.
    // The lower bound of 40 allows for steps that overshoot the 2 percent.
    EXPECT_LE(gProgress.size(), 51u);
    EXPECT_EQ(gProgress.front(), std::make_pair(false, 0.0f));
    for (size_t i = 1; i < gProgress.size(); ++i) {
        EXPECT_FALSE(gProgress[i].first) << "the caller closes the report";
        EXPECT_GT(gProgress[i].second, gProgress[i - 1].second + 0.02f);
        EXPECT_LE(gProgress[i].second, 1.0f);
    }
    EXPECT_GT(gProgress.back().second, 0.95f);
}

TEST(SvgReader, AFileIsReadWholeFromItsStreamAndOneLargerThan256MegabytesIsRefused)
{
    const std::string text = SvgDocument("<g fill=\"red\"><rect/></g>");
    QV_MemStream stream;
    stream.Open(0);
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    QV_String failure;
    // Writing leaves the position at the end of the text and each import moves it too, so the
    // stream is rewound before every call.
    stream.Rewind();
    EXPECT_TRUE(ImportSvgFile(stream, static_cast<int64_t>(text.size()), &options, nullptr, failure));
    stream.Rewind();
    // The stream still holds only the short text. The size passed in is what exceeds the limit, so
    // the refusal can be tested without a huge file.
    EXPECT_FALSE(ImportSvgFile(stream, kSvgLargestFile + 1, &options, nullptr, failure));
    EXPECT_STREQ(failure.Buffer(), "larger than 256 MB");
    stream.Rewind();
    // The size is taken as the length to read, so the last byte stays unread.
    EXPECT_FALSE(ImportSvgFile(stream, static_cast<int64_t>(text.size()) - 1, &options, nullptr, failure))
        << "a file cut short is not well-formed";
}
