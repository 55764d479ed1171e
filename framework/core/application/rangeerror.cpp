// PrintRangeError: the fixed wording of every range error, printed as one console line.
#include "framework/core/application/rangeerror.h"

#include <string>

#include "framework/core/application/printscripterror.h"

void PrintRangeError(const char* where)
{
    std::string line(where ? where : "");
    line += " - out of range";
    PrintScriptError(line.c_str());
}
