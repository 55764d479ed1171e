// The Illustrator and EPS reader fed hostile files: huge tokens, unclosed parentheses, absurd
// numbers and boxes, floods of one operator, and fuzz-style corruptions of the seed files. Each
// ends in a clean import whose mesh is consistent, never a crash or a hang.
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lib_kavo/import/eps_fixtures.h"
#include "tests/support/text_corruptions.h"

namespace {

// A guard against hangs, far above what any case takes under the sanitizers.
constexpr double kHangSeconds = 120.0;
const char kSeeds[] = VELMO_TEST_DATA "/../../fuzz/corpus/fuzz_eps/";

// The final size is reserved first, so a flood of a million pieces is built without moving the
// text as it grows.
std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

int QuietAlert(const AlertRecord&, QV_Wnd*)
{
    return 0;
}

// Alerts answered without being recorded, as many as a run raises.
class QuietAlerts {
public:
    // The handler is global, so the destructor puts it back. That also happens when a fatal
    // assertion leaves a test early.
    QuietAlerts() { SetAlertHandler(QuietAlert); }
    ~QuietAlerts() { SetAlertHandler(nullptr); }
    // A copy's destructor would reset the handler while the first object still relied on it.
    QuietAlerts(const QuietAlerts&) = delete;
    QuietAlerts& operator=(const QuietAlerts&) = delete;
};

// The path carries no paint operator: each case appends its own, f or S, or the triangle draws
// nothing.
const std::string kTriangle = "0 0 m\n100 0 l\n100 100 l\n";

} // namespace

TEST(EpsHostileFiles, EndInACleanImportInTime)
{
    // The text comes from a function so that the 100 MB inputs exist only while their own case
    // runs. An empty check means that only the mesh's consistency is tested.
    struct Case {
        const char* what;
        std::function<std::string()> make;
        bool allowLarge;
        std::function<void(const K_Mesh&)> check;
    };
    // The count is captured by value because the returned check outlives this call.
    auto shapes = [](int32_t n) { return [n](const K_Mesh& mesh) { EXPECT_EQ(mesh.GetNumShapes(), n); }; };
    const Case cases[] = {
        {"100 MB without white space", [] { return std::string(100u << 20, '7') + " m"; }, false, shapes(0)},
        {"100 MB of letters", [] { return std::string(100u << 20, 'f'); }, false, shapes(0)},
        {"an unclosed parenthesis", [] { return "(never closed\n" + Repeated(kTriangle + "f\n", 100000); }, false,
         shapes(0)},
        {"numbers out of range",
         [] {
             // One shape must still come out of these numbers, and the consistency test afterwards
             // requires every point left in the mesh to be finite.
             return "1e999 -1e999 m\nnan inf l\n1e308 1e30 l\n-2e9 5 l\n100 100 l\n1e999 1e999 1 1 2 2 c\n"
                    "0 0 0 nan k\ninf w\nf\n";
         },
         false, shapes(1)},
        {"a box of no height", [] { return "%%BoundingBox: 0 0 0 -1\n1 w\n" + kTriangle + "S\n"; }, false,
         [](const K_Mesh& mesh) {
             ASSERT_EQ(mesh.GetNumShapes(), 1);
             // The box's height of -1 cannot serve as a divisor, so the width of 1 is divided by
             // the 480 that ReadEps passes in.
             EXPECT_FLOAT_EQ(mesh.GetShape(0)->fMyStyle.fLineWidth, 1.0f / 480);
         }},
        {"a box of huge numbers",
         [] { return "%%BoundingBox: 0 -2147483648 0 2147483647\n%%BoundingBox: 0 0 0 -99999999999\n1 w\n" +
                     kTriangle + "S\n"; },
         false,
         [](const K_Mesh& mesh) {
             ASSERT_EQ(mesh.GetNumShapes(), 1);
             // The first box is 4294967295 high, which overflows a signed 32-bit difference, and
             // the second has a number that does not fit 32 bits. Both must fall back to 480 as
             // well.
             EXPECT_FLOAT_EQ(mesh.GetShape(0)->fMyStyle.fLineWidth, 1.0f / 480);
         }},
        {"1,000,000 compound starts", [] { return Repeated("*u\n", 1000000) + kTriangle + "f\n"; }, false,
         shapes(1)},
        {"1,000,000 compound ends", [] { return Repeated("*U\n", 1000000) + kTriangle + "f\n"; }, false, shapes(1)},
        {"1,000,000 paints of nothing", [] { return kTriangle + "f\n" + Repeated("f\nb\nS\n", 333334); }, false,
         shapes(1)},
        {"1,000,000 moves", [] { return Repeated("1 2 m\n", 1000000); }, false, shapes(0)},
        {"100,000 lines without a move", [] { return Repeated("1 0 rlineto\n", 100000) + "S\n"; }, true,
         shapes(1)},
        {"20,000 paths of two points", [] { return Repeated("0 0 m\n10 0 l\ns\n", 20000); }, true,
         shapes(20000)},
        {"20,000 paths in one compound path",
         [] { return "*u\n" + Repeated(kTriangle + "f\n", 20000) + "*U\n"; }, true, shapes(1)},
        {"random bytes",
         [] {
             // The fixed seed gives the same bytes on every run, so a failure can be repeated.
             std::mt19937 random(142);
             std::string text(1u << 20, '\0');
             for (char& c : text)
                 c = static_cast<char>(random());
             return text;
         },
         false, nullptr},
    };
    QuietAlerts quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is made before the clock starts, so the measured time covers the read and not
        // the building of the input.
        const std::string text = c.make();
        K_Mesh mesh;
        test::EpsOptions options;
        options.allowLarge = c.allowLarge;
        const auto start = std::chrono::steady_clock::now();
        test::ReadEps(text, &mesh, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, kHangSeconds);
        test::ExpectConsistent(mesh, c.what);
        if (c.check)
            c.check(mesh);
    }
}

// Each occurrence of each token replaced, one at a time, by each replacement: the breaks of
// operators, comments and parentheses that a word-based corruption does not reach.
std::vector<std::pair<std::string, std::string>> OperatorReplacements(const std::string& valid)
{
    // The spaces and line ends in these tokens tie the short operators to the end of a line, so a
    // letter inside a word does not match.
    static const char* const kTokens[] = {" m\n", " l\n", " c\n", "f\n", "*u", "*U", "%%", "(", ")",
                                          "moveto", "rlineto", "rcurveto", "closepath", " k\n", " w\n"};
    // The last entry is built by length because a literal holding only a zero byte would turn into
    // an empty string.
    static const std::string kReplacements[] = {"",   " ",    "(",     ")",   "%",           "%PDF", "*U",
                                                "*u", "\r",   " n\n",  " b\n", " S\n",        "%%BeginProlog\n",
                                                "%%EndSetup\n", std::string(1, '\0')};
    std::vector<std::pair<std::string, std::string>> replaced;
    for (const std::string token : kTokens) {
        // The search runs over the untouched text, so positions stay right whatever was put into
        // the copies.
        for (size_t at = valid.find(token); at != std::string::npos; at = valid.find(token, at + 1)) {
            for (const std::string& replacement : kReplacements) {
                // Each copy starts from the valid text, so it carries one replacement only. In "0
                // 0 m" followed by "100 0 l", emptying the token at 3 joins the lines into "0 0100
                // 0 l".
                std::string bytes = valid;
                bytes.replace(at, token.size(), replacement);
                replaced.emplace_back(token + " at " + std::to_string(at) + " replaced", bytes);
            }
        }
    }
    return replaced;
}

TEST(EpsHostileFiles, CorruptedSeedFilesNeverCrashOrBreakTheMesh)
{
    QuietAlerts quiet;
    // The number goes up with each file, so the seed files are not all damaged by the same random
    // choices.
    uint32_t seed = 142;
    int32_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSeeds)) {
        const std::string name = entry.path().filename().string();
        const std::string valid = test::ReadFile(entry.path().string());
        ASSERT_FALSE(valid.empty()) << name;
        {
            K_Mesh mesh;
            test::ReadEps(valid, &mesh);
            // The undamaged file has to draw something first. If it did not, its damaged copies
            // would pass without reaching the drawing operators.
            ASSERT_GT(mesh.GetNumShapes(), 0) << name << " draws";
        }
        std::vector<std::pair<std::string, std::string>> damaged = OperatorReplacements(valid);
        for (const test::Corruption& corruption : test::Corruptions(valid, seed++, 4000, 220, 600)) {
            // Versions mean nothing to these files: those copies are the seed itself.
            if (corruption.text != valid)
                damaged.emplace_back(corruption.what, corruption.text);
        }
        for (const auto& [what, bytes] : damaged) {
            // A new mesh for each copy keeps one damaged read from affecting the next, and the
            // name and the change in the message tell which copy failed.
            K_Mesh mesh;
            test::ReadEps(bytes, &mesh);
            test::ExpectConsistent(mesh, name + ", " + what);
        }
        ++seeds;
    }
    // The exact count catches a folder that is empty or has lost a file, where the loop would pass
    // with less tested. Adding a seed file means raising this number.
    EXPECT_EQ(seeds, 2);
}
