// Child programs: arguments reach the program untouched, exit codes, waiting with a time limit.
#include "platform/system/platform_program.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

// The `#!/bin/sh` line lets the file be started directly as a program. Tests put their scripts
// into fBin, the first folder on PATH, and so can start them by bare name.
void WriteScript(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// Each test gets a folder of its own for its scripts and a PATH that searches that folder first.
class ChildPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script writes each argument on a line of its own.
        WriteScript(fBin.Join("echo-arguments"),
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + fBin.Join("arguments") + "\"\n");
        // /usr/bin and /bin stay on PATH because the scripts call cat and sleep.
        fPath.reset(new ScopedEnv("PATH", (fBin.Path() + ":/usr/bin:/bin").c_str()));
    }

    // Waits with -1, which sets no time limit, so this suits only programs that end by themselves.
    int RunToEnd(const std::vector<std::string>& arguments)
    {
        Platform::ChildProgram* program = Platform::StartProgram(arguments);
        EXPECT_NE(program, nullptr);
        // An exit code lies between 0 and 255, so -1 shows that the wait stored nothing.
        int exitCode = -1;
        EXPECT_EQ(Platform::WaitForProgram(program, -1, &exitCode), 1);
        Platform::ReleaseProgram(program);
        return exitCode;
    }

    // Members are destroyed in reverse order, so fPath goes before the folder that its PATH names.
    TempFolder fBin { "velmo_bin" };
    std::unique_ptr<ScopedEnv> fPath;
};

} // namespace

TEST_F(ChildPrograms, ArgumentsReachTheProgramExactlyAsGivenWithNoShellReadingThem)
{
    // A shell would change each of these: split at the space, run the commands, strip the quotes,
    // expand the star or drop the empty argument.
    const std::vector<std::string> tricky = {
        "two words", "$(touch " + fBin.Join("pwned") + ")", "; rm -rf /", "`id`", "\"quoted\"", "*", "",
    };
    std::vector<std::string> arguments = { "echo-arguments" };
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    EXPECT_EQ(RunToEnd(arguments), 0);

    // The empty last argument must still arrive, so the expected text ends with a line of its own
    // that holds nothing.
    std::string expected;
    for (const std::string& argument : tricky)
        expected += argument + "\n";
    EXPECT_EQ(ReadFile(fBin.Join("arguments")), expected);
    EXPECT_FALSE(std::filesystem::exists(fBin.Join("pwned")));
}

TEST_F(ChildPrograms, TheExitCodeOrTheEndingSignalIsReported)
{
    WriteScript(fBin.Join("fail"), "exit 3\n");
    // `$$` is the shell's own process number, so the script is ended by the signal and never
    // reaches a normal exit.
    WriteScript(fBin.Join("killed"), "kill -TERM $$\n");
    EXPECT_EQ(RunToEnd({ "fail" }), 3);
    // A program ended by a signal is reported as 128 plus the signal number, as shells do: SIGTERM
    // is 15, which gives 143.
    EXPECT_EQ(RunToEnd({ "killed" }), 128 + 15);
}

TEST_F(ChildPrograms, AMissingProgramOrAnEmptyArgumentListStartsNothing)
{
    EXPECT_EQ(Platform::StartProgram({ "no-such-program-here" }), nullptr);
    EXPECT_EQ(Platform::StartProgram({}), nullptr);
    EXPECT_EQ(Platform::StartProgram({ "" }), nullptr);
}

TEST_F(ChildPrograms, AWaitWithATimeLimitAnswersStillRunningAndAReleasedProgramIsCollectedLater)
{
    // Without a given input, read returns at once, and the sleep then keeps the script running
    // well past the short wait below.
    WriteScript(fBin.Join("slow"), "read line\nsleep 1\n");
    Platform::ChildProgram* program = Platform::StartProgram({ "slow" });
    ASSERT_NE(program, nullptr);
    int exitCode = -1;
    EXPECT_EQ(Platform::WaitForProgram(program, 20, &exitCode), 0);
    // A program that is still running has no exit code yet, so the caller's variable must stay as
    // it was.
    EXPECT_EQ(exitCode, -1);
    Platform::ReleaseProgram(program);
}

TEST_F(ChildPrograms, StandardInputReadsNothing)
{
    // read fails at once on /dev/null, so the script ends with read's failure.
    WriteScript(fBin.Join("reader"), "read line\n");
    // read gives status 1 at the end of input, and the status of the last command becomes the
    // script's exit code.
    EXPECT_EQ(RunToEnd({ "reader" }), 1);
}

TEST_F(ChildPrograms, AGivenInputIsTheChildsStandardInputAndThenItsEnd)
{
    WriteScript(fBin.Join("copy-input"), "cat > \"" + fBin.Join("input") + "\"\n");
    Platform::ChildProgram* program = Platform::StartProgram({ "copy-input" }, nullptr);
    int exitCode = -1;
    ASSERT_EQ(Platform::WaitForProgram(program, -1, &exitCode), 1);
    Platform::ReleaseProgram(program);
    EXPECT_EQ(ReadFile(fBin.Join("input")), "") << "without input: /dev/null";

    // Blanks, dollar signs, quotes and the line end must all arrive unchanged; a shell would
    // replace `$$` by a process number.
    const std::string secret = "p a$$ \"word\"\n";
    program = Platform::StartProgram({ "copy-input" }, &secret);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(Platform::WaitForProgram(program, -1, &exitCode), 1) << "cat ends: the pipe was closed";
    Platform::ReleaseProgram(program);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ReadFile(fBin.Join("input")), secret);
}

TEST_F(ChildPrograms, AChildThatNeverReadsItsInputStopsNeitherTheCallerNorItself)
{
    // More than a pipe holds, to a program that ends at once without reading.
    WriteScript(fBin.Join("deaf"), "exit 0\n");
    // This is 1,048,576 bytes, while a Linux pipe holds 65,536 by default, so it cannot all be
    // written unless someone reads.
    const std::string big(1 << 20, 'x');
    const std::string empty;
    for (const std::string* input : { &big, &empty }) {
        Platform::ChildProgram* program = Platform::StartProgram({ "deaf" }, input);
        ASSERT_NE(program, nullptr);
        int exitCode = -1;
        EXPECT_EQ(Platform::WaitForProgram(program, -1, &exitCode), 1);
        EXPECT_EQ(exitCode, 0);
        Platform::ReleaseProgram(program);
    }
    EXPECT_EQ(Platform::StartProgram({ "no-such-program-here" }, &big), nullptr);
}

// A program that overruns is ended: one that heeds SIGTERM by it, one that ignores it by
// SIGKILL after the grace period; either way it is collected, and one that had ended already
// keeps its own exit code.
TEST_F(ChildPrograms, StoppingEndsTheProgramAndCollectsIt)
{
    // exec puts sleep in the shell's place, so the signal reaches sleep itself and no child
    // process is left behind.
    WriteScript(fBin.Join("sleeper"), "exec sleep 60\n");
    // The empty trap makes the shell ignore SIGTERM, so the loop runs on until SIGKILL, which no
    // program can ignore.
    WriteScript(fBin.Join("stubborn"), "trap '' TERM\nwhile :; do sleep 0.05; done\n");
    WriteScript(fBin.Join("quick"), "exit 4\n");
    const struct Case {
        const char* program;
        int graceMs;
        int exitCode;
    } cases[] = {
        { "sleeper", 2000, 128 + 15 },
        { "stubborn", 100, 128 + 9 },
        { "quick", 100, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Platform::ChildProgram* program = Platform::StartProgram({ c.program });
        ASSERT_NE(program, nullptr);
        int exitCode = -1;
        // Code 4 marks the program that must have ended before it is stopped. The other two must
        // still be running, and the short wait also gives the stubborn one time to set its trap.
        if (c.exitCode == 4)
            ASSERT_EQ(Platform::WaitForProgram(program, -1, &exitCode), 1);
        else
            ASSERT_EQ(Platform::WaitForProgram(program, 50, &exitCode), 0);
        // The quick program's wait has already stored 4; the reset makes sure that the value
        // checked below comes from StopProgram.
        exitCode = -1;
        EXPECT_EQ(Platform::StopProgram(program, c.graceMs, &exitCode), 1);
        EXPECT_EQ(exitCode, c.exitCode);
        // The handle stays valid after the stop and still knows that the program ended, so it must
        // be released as usual.
        EXPECT_EQ(Platform::WaitForProgram(program, 0, &exitCode), 1) << "nothing is left to wait for";
        Platform::ReleaseProgram(program);
    }
    EXPECT_EQ(Platform::StopProgram(nullptr, 0, nullptr), -1);
}
