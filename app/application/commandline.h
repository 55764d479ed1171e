// Taking the first argument off the program's saved command line.
#pragma once

#include "framework/core/text/qv_string.h"

// The first argument of line: the text up to the first white space outside double quotes
// (bytes of 128 and more never count as white space), trimmed, with a leading and a trailing
// quote each turned into a blank and trimmed away. rest becomes what follows, trimmed. An
// empty line gives an empty argument and rest.
QV_String SplitFirstCommandLineArgument(const char* line, QV_String& rest);
// The same on the framework's saved command line, which keeps the rest.
QV_String TakeFirstCommandLineArgument();
