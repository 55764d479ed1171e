// External programs: started from an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace Platform {

struct ChildProgram;

// Starts arguments[0], looked up in PATH when it holds no '/', with exactly these arguments:
// no shell ever reads them, so blanks, quotes and other special characters reach the program
// unchanged. Standard input reads from /dev/null, or, given input, that text and then its end:
// what is handed this way never shows in the process list as an argument would. Null when the
// program cannot be started.
ChildProgram* StartProgram(const std::vector<std::string>& arguments, const std::string* input = nullptr);

// Waits up to timeoutMs milliseconds (a negative value waits without limit) for the program to
// end: 1 when it ended (*exitCode is its exit status, or 128 plus the signal that ended it),
// 0 when it still runs, -1 on an error.
int WaitForProgram(ChildProgram* program, int timeoutMs, int* exitCode);

// Ends a program that still runs: SIGTERM first, SIGKILL when it has not ended graceMs
// milliseconds later, then it is collected, so nothing of it stays behind. 1 once it has ended
// (*exitCode as WaitForProgram gives it; a program that had already ended keeps its own), -1 on
// an error. The handle stays the caller's to release.
int StopProgram(ChildProgram* program, int graceMs, int* exitCode);

// Lets the program go: one that still runs is collected in the background when it ends, so it
// never lingers as a zombie. The handle is freed.
void ReleaseProgram(ChildProgram* program);

} // namespace Platform
