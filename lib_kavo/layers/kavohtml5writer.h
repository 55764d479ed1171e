// The pieces of HTML5 drawing code that layers write: numbers, variable names and texts.
#pragma once

#include <initializer_list>

#include "framework/core/forward.h"

// Every value a layer puts into the script goes through here, so that no name, path or number
// taken from a document can end a string, a statement or the script element around the code.
// The document format's own quoted texts follow other rules and do not serve here.
class KavoHtml5Writer {
public:
    // As "%f" in the C locale; a value that is not a finite number is written as 0.
    static void AppendNumber(QV_String& text, float value);
    // The numbers as AppendNumber writes them, separated by ", ".
    static void AppendNumbers(QV_String& text, std::initializer_list<float> values);
    // "dojox.gfx.matrix.<call>(<numbers>)".
    static void AppendMatrixCall(QV_String& text, const char* call, std::initializer_list<float> values);
    // The text between double quotes as a script string: quotes, backslashes, line breaks and
    // every other control character are escaped, and so is '<', so that "</script>" cannot
    // appear; the two Unicode line separators, which end lines in older scripts, too.
    static void AppendString(QV_String& text, const char* value);
    // Letters, digits, '_' and '$', not starting with a digit; never empty.
    static bool IsIdentifier(const char* text);
    // The text with the stream's indentation before it and a line end after it.
    static void WriteLine(QV_IoStream& stream, const QV_String& text);
    // "<name>_xform = dojox.gfx.matrix.multiply(...)" placing a layer about its origin by its
    // translation, rotation and scale, then "<name>.applyTransform(<name>_xform);".
    static void WritePlacement(QV_IoStream& stream, const QV_String& name, float originX, float originY, float x,
                               float y, float rotation, float scaleX, float scaleY);
};
