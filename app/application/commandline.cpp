// The command-line split: quotes group, white space outside them separates.
#include "app/application/commandline.h"

#include "framework/core/application/qv_framework.h"

namespace {

bool IsWhiteSpace(char c)
{
    // The cast keeps bytes of 128 and more from turning negative where char is signed.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 128 && (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f');
}

void Trim(QV_String& text)
{
    text.TrimLeft();
    text.TrimRight();
}

} // namespace

QV_String SplitFirstCommandLineArgument(const char* line, QV_String& rest)
{
    QV_String whole(line ? line : "");
    Trim(whole);
    rest = "";
    if (whole.IsEmpty())
        return QV_String();
    const char* text = whole.Buffer();
    int32_t end = 0;
    bool insideQuotes = false;
    for (; text[end]; ++end) {
        // For "My App" a b, with those quotes in the line, the blank inside them is passed over
        // and the loop stops at index 8. An unclosed quote runs to the end and leaves rest empty.
        if (text[end] == '"')
            insideQuotes = !insideQuotes;
        else if (!insideQuotes && IsWhiteSpace(text[end]))
            break;
    }
    QV_String argument = whole.Left(end);
    Trim(argument);
    QV_String unquoted;
    const int32_t length = argument.Length();
    for (int32_t i = 0; i < length; ++i) {
        const char c = argument.Buffer()[i];
        // Quotes inside the argument stay: a"b c"d comes back unchanged. A lone quote becomes a
        // blank and then an empty argument.
        const bool edgeQuote = c == '"' && (i == 0 || i == length - 1);
        unquoted.AppendChar(edgeQuote ? ' ' : c);
    }
    Trim(unquoted);
    // text points into whole's buffer, so whole must not change before this line.
    rest = text + end;
    Trim(rest);
    return unquoted;
}

QV_String TakeFirstCommandLineArgument()
{
    QV_String rest;
    QV_String first = SplitFirstCommandLineArgument(CommandLine(), rest);
    // Storing the rest makes the next call take the next argument.
    SetSavedCommandLine(rest.Buffer());
    return first;
}
