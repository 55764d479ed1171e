// The SVG reader fed hostile files: entity bombs, deep nesting, huge values, absurd numbers, and
// fuzz-style corruptions of the seed files. Each ends in a failure text or a clean import whose
// points are all finite, never a crash or a hang.
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "tests/lib_kavo/import/svg_fixtures.h"
#include "tests/lib_kavo/import/svg_hostile_files.h"
#include "tests/support/text_corruptions.h"

namespace {

// A guard against hangs, far above what any case takes under the sanitizers.
constexpr double kHangSeconds = 120.0;

// Tests the six matrix terms, both opacities and the stroke width; isfinite turns down NaN as well
// as both infinities.
bool AllFinite(const SvgGraphicState& state)
{
    const SvgMatrix& m = state.fMatrix;
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f, state.fFillOpacity, state.fStrokeOpacity, state.fStrokeWidth}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Holds for failed reads too, since elements and points gathered before the error are still in
// read and mesh. The checks are non-fatal, so one bad copy does not stop the cases after it.
void ExpectSane(const test::SvgRead& read, const K_Mesh& mesh, const std::string& what)
{
    for (const test::SvgElementSeen& seen : read.elements)
        EXPECT_TRUE(AllFinite(seen.state)) << what << ": " << seen.name;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        const QV_Vector2 p = mesh.GetPoint(i)->fPos;
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << what << ": point " << i;
    }
    // A failure has to tell the user where it happened, so its text must contain a line number's
    // label.
    if (!read.parsed) {
        EXPECT_NE(read.failure.find("line "), std::string::npos) << what << ": " << read.failure;
    }
}

// Each occurrence of each markup token replaced, one at a time, by each replacement: the breaks
// a word-based corruption does not reach (quotes, brackets, entity references).
std::vector<std::pair<std::string, std::string>> MarkupReplacements(const std::string& valid)
{
    static const char* const kTokens[] = {"<", ">", "\"", "&st0;", "(", ")", "#", "=", "/>", ",", ";", ":"};
    // Among these, 1e400 is too large even for a double, 9999999999 does not fit 32 bits, \xC3
    // opens a two-byte UTF-8 sequence that the next ASCII byte breaks, and &#0; refers to a
    // character XML forbids.
    static const char* const kReplacements[] = {"", "<", "&", "\"", "1e400", "nan", "-", "9999999999", "<!--",
                                                "]]>", "'", "\xC3", "e", "&#0;"};
    std::vector<std::pair<std::string, std::string>> replaced;
    for (const std::string token : kTokens) {
        // The search goes on one byte after the last hit in the untouched text, so a copy carries
        // one replacement and no damage adds up. A token found n times yields 14 n copies.
        for (size_t at = valid.find(token); at != std::string::npos; at = valid.find(token, at + 1)) {
            for (const char* replacement : kReplacements) {
                std::string bytes = valid;
                bytes.replace(at, token.size(), replacement);
                replaced.emplace_back(token + " at " + std::to_string(at) + " replaced by " + replacement, bytes);
            }
        }
    }
    return replaced;
}

// A file that cannot be opened gives an empty string, which the caller has to test for. Binary
// mode keeps the bytes as stored, so the offsets in the labels match the file.
std::string SeedFile(const char* name)
{
    std::ifstream file(std::string(VELMO_TEST_DATA "/../../fuzz/corpus/fuzz_svg/") + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST(SvgHostileFiles, EndInAFailureOrACleanImportInTime)
{
    struct Case {
        const char* what;
        // A function rather than a string, so a huge text is built when its case runs and freed
        // before the next one.
        std::function<std::string()> make;
        int parses;  // 1 parses, 0 fails, -1 either
        std::function<void(const test::SvgRead&)> check;
    };
    // The nested groups expect 1,000,001 elements: a million g and one rect, with the svg root not
    // reported. In the scale case 1e36 is four factors of 1e9; a fifth would give 1e45, past the
    // largest float of about 3.4e38, so the matrix has to stop growing there.
    const Case cases[] = {
        {"billion laughs", test::SvgBillionLaughs, 0,
         [](const test::SvgRead& r) { EXPECT_NE(r.failure.find("amplification"), std::string::npos) << r.failure; }},
        {"a chain of 200,000 entities", [] { return test::SvgEntityChain(200000); }, -1, nullptr},
        {"1,000,000 nested groups", [] { return test::SvgNested(1000000, "<g>", "<rect/>"); }, 1,
         [](const test::SvgRead& r) { EXPECT_EQ(r.elements.size(), 1000001u); }},
        {"a 100 MB style attribute",
         [] { return test::SvgHugeAttribute("style", "fill:#123456;", 100u << 20); }, 1,
         [](const test::SvgRead& r) { EXPECT_EQ(r.First("rect").fFillColor, 0x123456u); }},
        {"a 100 MB transform attribute",
         [] { return test::SvgHugeAttribute("transform", "scalescale(", 100u << 20); }, 1,
         nullptr},
        {"numbers out of range and not finite",
         [] {
             // Covers both ways to overflow: 1e400 exceeds a double, while 1e39 and 1e308 fit a
             // double but not a float. The text is still expected to parse, and ExpectSane then
             // requires finite states and points.
             return test::SvgDocument("<g transform=\"translate(1e400, nan) scale(inf) rotate(1e39)\" opacity=\"nan\">"
                                      "<rect x=\"1e400\" y=\"-1e400\" width=\"nan\" height=\"1e9\" "
                                      "stroke-width=\"1e400\" fill-opacity=\"-inf\"/>"
                                      "<path d=\"M 1e400 nan L 1e308 -1e308 C inf 0 0 0 1 1\"/></g>");
         },
         1, nullptr},
        {"300 nested scale(1e9)",
         [] { return test::SvgNested(300, "<g transform=\"scale(1e9)\">", "<rect width=\"1\" height=\"1\"/>"); },
         1, [](const test::SvgRead& r) { EXPECT_NEAR(r.First("rect").fMatrix.a, 1e36f, 1e31f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.make();
        K_Mesh mesh;
        // The clock starts after make, so building a 100 MB text does not count.
        const auto start = std::chrono::steady_clock::now();
        const test::SvgRead read = test::ReadSvg(text, &mesh);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, kHangSeconds);
        // The entity chain is marked -1: whether it parses is left open, and it has to pass just
        // the time limit and ExpectSane.
        if (c.parses >= 0) {
            EXPECT_EQ(read.parsed, c.parses == 1) << read.failure;
        }
        ExpectSane(read, mesh, c.what);
        if (c.check)
            c.check(read);
    }
}

TEST(SvgHostileFiles, CorruptedSeedFilesNeverCrashOrLeaveNonFinitePoints)
{
    // A fixed start keeps runs repeatable: the first file passes 140 and the second 141.
    uint32_t seed = 140;
    for (const char* name : {"entities_groups.svg", "path_data.svg"}) {
        const std::string valid = SeedFile(name);
        // An empty seed contains no tokens, so the markup copies would vanish and the test would
        // check next to nothing.
        ASSERT_FALSE(valid.empty()) << name;
        {
            K_Mesh mesh;
            const test::SvgRead read = test::ReadSvg(valid, &mesh);
            // The intact seed has to parse first. Otherwise the damaged copies might all stop at
            // the same early error and reach little of the reader.
            ASSERT_TRUE(read.parsed) << name << ": " << read.failure;
        }
        std::vector<std::pair<std::string, std::string>> damaged = MarkupReplacements(valid);
        for (const test::Corruption& corruption : test::Corruptions(valid, seed++, 4000, 220, 400)) {
            // Versions mean nothing to SVG text: those copies are the seed itself.
            if (corruption.text != valid)
                damaged.emplace_back(corruption.what, corruption.text);
        }
        for (const auto& [what, bytes] : damaged) {
            // A new mesh for each copy, so points left by one read are not blamed on the next.
            // Whether the copy parses does not matter here.
            K_Mesh mesh;
            const test::SvgRead read = test::ReadSvg(bytes, &mesh);
            ExpectSane(read, mesh, std::string(name) + ", " + what);
        }
    }
}
