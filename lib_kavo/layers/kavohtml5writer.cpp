// KavoHtml5Writer: numbers, names and string literals of the HTML5 drawing code.
#include "lib_kavo/layers/kavohtml5writer.h"

#include <charconv>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"

namespace {

// Builds script text by appending to a caller's QV_String, and passes it to a stream only as whole
// lines. AppendNumber and AppendString turn single values into script form; the list and matrix
// calls build on the number form, and WritePlacement joins them into two statements that leave
// through WriteLine. The byte helpers decide what AppendString escapes and what IsIdentifier
// accepts. No state is kept between calls. Call names and variable names are appended as they are,
// so they must already be valid script names.
void AppendHexEscape(QV_String& text, unsigned char byte)
{
    const char* digits = "0123456789ABCDEF";
    text.Append("\\x");
    text.AppendChar(digits[byte >> 4]);
    text.AppendChar(digits[byte & 15]);
}

// The escape of a byte that may not stand for itself in a string; null for every other byte.
const char* ShortEscape(char byte)
{
    switch (byte) {
    case '"':
        return "\\\"";
    case '\'':
        return "\\'";
    case '\\':
        return "\\\\";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

bool IsIdentifierByte(char byte, bool first)
{
    // Only ASCII passes, so a byte of a multi-byte UTF-8 letter is refused whether char is signed
    // or not.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$')
        return true;
    return !first && byte >= '0' && byte <= '9';
}

} // namespace

void KavoHtml5Writer::AppendNumber(QV_String& text, float value)
{
    // Replaced before formatting, because to_chars would write "nan" or "inf", which are not
    // script numbers.
    if (!std::isfinite(value))
        value = 0.0f;
    // "%f" of the largest float needs 46 bytes.
    char digits[64];
    // to_chars ignores the locale, so 0.5 gives "0.500000"; a decimal comma would split one
    // argument into two. It writes no terminator, hence the byte held back for the zero.
    std::to_chars_result done =
        std::to_chars(digits, digits + sizeof digits - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    *done.ptr = 0;
    text.Append(digits);
}

void KavoHtml5Writer::AppendNumbers(QV_String& text, std::initializer_list<float> values)
{
    bool first = true;
    for (float value : values) {
        if (!first)
            text.Append(", ");
        AppendNumber(text, value);
        first = false;
    }
}

void KavoHtml5Writer::AppendMatrixCall(QV_String& text, const char* call, std::initializer_list<float> values)
{
    text.Append("dojox.gfx.matrix.");
    text.Append(call);
    text.AppendChar('(');
    AppendNumbers(text, values);
    text.AppendChar(')');
}

void KavoHtml5Writer::AppendString(QV_String& text, const char* value)
{
    text.AppendChar('"');
    // Null is written as an empty string. Bytes are read unsigned so that the comparisons with
    // 0x20 and 0xE2 hold where char is signed.
    for (const unsigned char* run = reinterpret_cast<const unsigned char*>(value ? value : ""); *run; ++run) {
        const char byte = static_cast<char>(*run);
        // Tested first, so a line feed becomes "\n" and not "\x0A".
        if (const char* escape = ShortEscape(byte)) {
            text.Append(escape);
        } else if (*run < 0x20 || *run == 0x7F || byte == '<') {
            AppendHexEscape(text, *run);
        } else if (run[0] == 0xE2 && run[1] == 0x80 && (run[2] == 0xA8 || run[2] == 0xA9)) {
            // U+2028 and U+2029 in UTF-8.
            text.Append(run[2] == 0xA8 ? "\\u2028" : "\\u2029");
            // Steps over two of the three bytes; the loop's increment takes the last.
            run += 2;
        } else {
            text.AppendChar(byte);
        }
    }
    text.AppendChar('"');
}

bool KavoHtml5Writer::IsIdentifier(const char* text)
{
    if (!text || !text[0])
        return false;
    for (const char* run = text; *run; ++run) {
        if (!IsIdentifierByte(*run, run == text))
            return false;
    }
    return true;
}

void KavoHtml5Writer::WriteLine(QV_IoStream& stream, const QV_String& text)
{
    stream.WriteIndent();
    stream.WriteString(text.Buffer());
    stream.WriteNewline();
}

void KavoHtml5Writer::WritePlacement(QV_IoStream& stream, const QV_String& name, float originX, float originY,
                                     float x, float y, float rotation, float scaleX, float scaleY)
{
    // The rightmost factor acts first: origin to zero, scale, rotate, translate, origin back. With
    // origin x 2, translation 10, scale 2 and no rotation, x 3 goes 1, 2, 12, 14.
    QV_String line(name);
    line.Append("_xform = dojox.gfx.matrix.multiply(");
    AppendMatrixCall(line, "translate", {originX, originY});
    line.Append(", ");
    AppendMatrixCall(line, "translate", {x, y});
    line.Append(", dojox.gfx.matrix.rotateAt(");
    AppendNumber(line, rotation);
    line.Append(", 0, 0), ");
    AppendMatrixCall(line, "scale", {scaleX, scaleY});
    line.Append(", ");
    AppendMatrixCall(line, "translate", {-originX, -originY});
    line.Append(");");
    WriteLine(stream, line);

    line = name;
    line.Append(".applyTransform(");
    line.Append(name);
    line.Append("_xform);");
    WriteLine(stream, line);
}
