// QV_IoStream: the do-nothing base operations and the typed reads and writes built on them.
#include "framework/core/streams/qv_iostream.h"

#include "framework/core/streams/floattext.h"

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

int32_t ClampToByte(int32_t value)
{
    return std::min(255, std::max(0, value));
}

// The folder of the file behind a file stream; empty for every other stream.
QV_String OwnFolder(const QV_IoStream& stream)
{
    // The flag is tested before the cast, and the cast result is tested again: a stream that
    // answers true here without being a QV_FileStream gives an empty folder instead of a null
    // dereference.
    if (!stream.IsFileStream())
        return QV_String();
    const QV_FileStream* fileStream = dynamic_cast<const QV_FileStream*>(&stream);
    return fileStream ? QV_Path(fileStream->Path()).Folder() : QV_String();
}

// A file stream opened with a bare file name has no folder: its neighbours are named alone.
QV_Path JoinToFolder(const QV_String& folder, const QV_String& name)
{
    QV_Path joined(name);
    if (!folder.IsEmpty())
        joined = folder + "/" + name;
    joined.ConvertSlashes();
    return joined;
}

// An absolute path starts with a separator or has a colon as its second byte, as in "c:/x".
// Testing text[0] first keeps an empty text from being read past its terminating zero.
bool IsAbsolutePath(const char* text)
{
    return IsPathSeparator(text[0]) || (text[0] && text[1] == ':');
}

// Scans backwards, so "a/b/x.png" gives "x.png". A path without a separator comes back whole, and
// one that ends in a separator gives an empty text, which ReadPath has to test for.
QV_String AfterLastSeparator(const QV_String& path)
{
    const char* text = path.Buffer();
    for (int32_t i = path.Length() - 1; i >= 0; --i) {
        if (IsPathSeparator(text[i]))
            return QV_String(text + i + 1);
    }
    return path;
}

} // namespace

QV_IoStream::QV_IoStream()
    : fReadMode(false)
    , fWriteError(false)
    , fUndoSnapshot(false)
    , fVersion(1)
    , fIndent(0)
    , fWorkBuffer(new char[kWorkBufferSize])
    , fWritingDocument(nullptr)
{
    // Makes the buffer a valid empty text before the first read fills it.
    fWorkBuffer[0] = 0;
}

QV_IoStream::~QV_IoStream()
{
    // The stream is the sole owner of the buffer; copying is deleted in the header, so it cannot
    // be released twice.
    delete[] fWorkBuffer;
}

bool QV_IoStream::IsFileStream() const { return false; }
bool QV_IoStream::IsOpen() const { return false; }
void QV_IoStream::Close() {}
void QV_IoStream::SavePosition() {}
void QV_IoStream::RestorePosition() {}
void QV_IoStream::Rewind() {}
int64_t QV_IoStream::Size() { return 0; }
int64_t QV_IoStream::Tell() { return 0; }
void QV_IoStream::Seek(int64_t) {}
// Stays false although nothing can be read here, so a derived stream must override it before a
// loop may rely on it to stop.
bool QV_IoStream::AtEnd() { return false; }
int32_t QV_IoStream::Read(void*, int32_t) { return 0; }
bool QV_IoStream::SkipLine() { return false; }
bool QV_IoStream::SkipPast(char) { return false; }
bool QV_IoStream::ReadChar(char&) { return false; }
bool QV_IoStream::ReadInt(int32_t&) { return false; }
bool QV_IoStream::ReadFloat(float&) { return false; }
bool QV_IoStream::ReadBool(bool&) { return false; }
bool QV_IoStream::ReadWord(int32_t, char*) { return false; }
bool QV_IoStream::ReadQuoted(int32_t, char*) { return false; }
bool QV_IoStream::ReadLine(int32_t, char*) { return false; }
int32_t QV_IoStream::Write(const void*, int32_t) { return 0; }

// Null is ignored, and an empty text leaves the place free for the next real message.
void QV_IoStream::SetErrorText(const char* text)
{
    if (fErrorText.IsEmpty() && text)
        fErrorText.Set(text);
}

// Takes an int so that EOF can be passed in and answers false. The fixed list, unlike isspace,
// does not change with the process locale.
bool QV_IoStream::IsWhiteSpace(int byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
}

bool QV_IoStream::ParseInt(const char* text, int32_t length, int32_t& value)
{
    int32_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // At least one digit must follow the optional sign, so "-" and "+x" fail and value keeps what
    // it held.
    if (i >= length || text[i] < '0' || text[i] > '9')
        return false;
    // Accumulate in 64 bits and stop growing past the 32-bit range, so no input overflows.
    int64_t magnitude = 0;
    // Digits past the range are still stepped over but no longer added: "99999999999" stops
    // growing at 9999999999, which the clamp below turns into 2147483647. One step past the limit
    // is enough to hold 2147483648, so "-2147483648" comes out exact.
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= INT32_MAX)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    int64_t result = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, result)));
    return true;
}

bool QV_IoStream::ParseFloat(const char* text, int32_t length, float& value)
{
    // A leading '+' is skipped by hand, but not in front of a '-': "+-5" would otherwise be read
    // as -5, while now from_chars meets the '+' and fails.
    const char* start = text;
    const char* end = text + length;
    // from_chars takes no '+' but is independent of the process locale.
    if (start < end && *start == '+' && start + 1 < end && start[1] != '-')
        start++;
    float result = 0;
    // Bytes after the number are not looked at, so "1.5abc" gives 1.5.
    std::from_chars_result parsed = std::from_chars(start, end, result, std::chars_format::general);
    if (parsed.ec == std::errc()) {
        value = result;
        return true;
    }
    if (parsed.ec != std::errc::result_out_of_range)
        return false;
    // Too small for a float becomes 0 or a denormal; too large for one is broken input.
    double wide = 0;
    // The float parse reports the same error for too small and too large, so the text is parsed
    // again as a double to tell them apart: "1e-50" is stored as 0, "1e39" exceeds FLT_MAX and
    // fails.
    parsed = std::from_chars(start, end, wide, std::chars_format::general);
    if (parsed.ec != std::errc() || std::fabs(wide) > FLT_MAX)
        return false;
    value = static_cast<float>(wide);
    return true;
}

// Counts the line feeds from the start up to the current position, then goes back there. The cost
// grows with the position. A CR is not counted, so CR LF is one line end; after "a\nb\n" the
// answer is 3.
int32_t QV_IoStream::CurrentLine()
{
    // Kept in a local rather than through SavePosition, which would overwrite a position the
    // caller has saved.
    int64_t position = Tell();
    Rewind();
    int32_t line = 1;
    char chunk[4096];
    for (int64_t left = position; left > 0;) {
        // The request is capped at what is left, so line feeds beyond the position are not
        // counted: position 5000 is read as 4096 and then 904 bytes.
        int32_t n = Read(chunk, static_cast<int32_t>(std::min<int64_t>(left, sizeof chunk)));
        if (n <= 0)
            break;
        line += static_cast<int32_t>(std::count(chunk, chunk + n, '\n'));
        left -= n;
    }
    Seek(position);
    // A memory stream seeks to its end by landing on the last byte: read that byte to get back.
    if (Tell() != position && position > 0) {
        Seek(position - 1);
        char byte;
        ReadChar(byte);
    }
    return line;
}

// As in the other multi-value readers below, a failure leaves the stream after the values already
// read; a caller that wants to try another form must restore the position itself.
bool QV_IoStream::ReadVector2(QV_Vector2& vector)
{
    float x, y;
    if (!ReadFloat(x) || !ReadFloat(y))
        return false;
    vector.x = x;
    vector.y = y;
    return true;
}

bool QV_IoStream::ReadVector3(QV_Vector3& vector)
{
    float x, y, z;
    if (!ReadFloat(x) || !ReadFloat(y) || !ReadFloat(z))
        return false;
    vector.x = x;
    vector.y = y;
    vector.z = z;
    return true;
}

bool QV_IoStream::ReadColorVector(QV_ColorVector& color)
{
    float r, g, b, a;
    if (!ReadFloat(r) || !ReadFloat(g) || !ReadFloat(b) || !ReadFloat(a))
        return false;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return true;
}

bool QV_IoStream::ReadPoint(QV_Point& point)
{
    int32_t x, y;
    if (!ReadInt(x) || !ReadInt(y))
        return false;
    point.x = x;
    point.y = y;
    return true;
}

bool QV_IoStream::ReadRect(QV_Rect& rect)
{
    int32_t left, top, right, bottom;
    if (!ReadInt(left) || !ReadInt(top) || !ReadInt(right) || !ReadInt(bottom))
        return false;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return true;
}

bool QV_IoStream::ReadColor(rgb_color& color)
{
    int32_t r, g, b, a;
    if (!ReadInt(r) || !ReadInt(g) || !ReadInt(b) || !ReadInt(a))
        return false;
    // Clamped before narrowing: 300 becomes 255, where the bare cast would wrap it to 44.
    color.r = static_cast<uint8_t>(ClampToByte(r));
    color.g = static_cast<uint8_t>(ClampToByte(g));
    color.b = static_cast<uint8_t>(ClampToByte(b));
    color.a = static_cast<uint8_t>(ClampToByte(a));
    return true;
}

bool QV_IoStream::ReadString(QV_String& text)
{
    if (!ReadQuoted(kWorkBufferSize, fWorkBuffer))
        return false;
    text.Set(fWorkBuffer);
    return true;
}

// Candidates are tried in order. For a file in "/a/b", the value "tex/x.png" becomes
// "/a/b/tex/x.png"; if that does not exist, "/a/b/x.png" is taken when it does. If neither exists,
// the first form is kept, so the caller still gets a path to name. Other streams have no folder
// and only resolve shortcuts.
bool QV_IoStream::ReadPath(QV_Path& path)
{
    QV_Path value;
    if (!ReadString(value))
        return false;
    QV_String folder = OwnFolder(*this);
    bool fileStream = IsFileStream();
    if (fileStream && !value.IsEmpty() && !IsAbsolutePath(value.Buffer()))
        value = JoinToFolder(folder, value);
    if (value.IsShortcut())
        value = value.ResolveShortcut();
    // A document moved together with its files finds them beside itself.
    if (fileStream && !value.IsEmpty() && !value.Exists()) {
        // An empty name would make the joined path the folder itself, which is no substitute for a
        // missing file.
        QV_String name = AfterLastSeparator(value);
        QV_Path beside = JoinToFolder(folder, name);
        if (!name.IsEmpty() && beside.Exists())
            value = beside;
    }
    path = value;
    return true;
}

// Put copies straight into the put area without looking at fReadMode, so the writers that call it
// test the mode first.
void QV_IoStream::WriteSpace()
{
    if (!fReadMode)
        Put(" ", 1);
}

void QV_IoStream::WriteNewline()
{
    // A bare LF: a file stream's writer adds the CR, and a CR written here would be doubled in the
    // file.
    if (!fReadMode)
        Put("\n", 1);
}

void QV_IoStream::WriteIndent()
{
    if (fReadMode)
        return;
    // One write for the whole indent: documents are mostly indents and short numbers.
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // The step must not exceed the number of tabs in kTabs. An indent of 35 goes out as 16, 16 and
    // 3; zero or less writes nothing.
    for (int32_t left = fIndent; left > 0; left -= 16)
        Put(kTabs, left < 16 ? left : 16);
}

void QV_IoStream::WriteInt(int32_t value)
{
    if (fReadMode)
        return;
    // The longest value, "-2147483648", takes 11 bytes, so the conversion cannot run out of room.
    // to_chars adds no terminating zero; the length comes from the returned pointer.
    char text[16];
    std::to_chars_result done = std::to_chars(text, text + sizeof text, value);
    Put(text, static_cast<int32_t>(done.ptr - text));
}

void QV_IoStream::WritePoint(const QV_Point& point)
{
    WriteInt(point.x);
    WriteSpace();
    WriteInt(point.y);
}

// The order must stay that of ReadRect. No separator follows the last value, so the caller writes
// its own before the next token.
void QV_IoStream::WriteRect(const QV_Rect& rect)
{
    WriteInt(rect.left);
    WriteSpace();
    WriteInt(rect.top);
    WriteSpace();
    WriteInt(rect.right);
    WriteSpace();
    WriteInt(rect.bottom);
}

void QV_IoStream::WriteColor(const rgb_color& color)
{
    WriteInt(color.r);
    WriteSpace();
    WriteInt(color.g);
    WriteSpace();
    WriteInt(color.b);
    WriteSpace();
    WriteInt(color.a);
}

// Whole values are written as integers, others with six decimals and no trailing zeros.
// Values beyond the 32-bit range skip the integer form instead of overflowing the conversion.
void QV_IoStream::WriteFloat(float value)
{
    if (fReadMode)
        return;
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = 1000000;
    double wide = value;
    // The half at each bound leaves room for the rounding below: anything inside, moved by 0.5 and
    // cut toward zero, still fits in 32 bits.
    if (wide > -2147483648.5 && wide < 2147483647.5) {
        // Adding the half away from zero rounds negative values properly too: -2.7 becomes -3.2
        // and is cut to -3. A value within a millionth of its nearest integer, such as 2.9999998,
        // is written as "3".
        int32_t nearest = static_cast<int32_t>(wide > 0 ? wide + 0.5 : wide - 0.5);
        if (std::fabs(value - static_cast<float>(nearest)) < 0.000001f) {
            WriteInt(nearest);
            return;
        }
    }
    // "%f" of the largest float needs 46 bytes.
    char text[64];
    // FormatFloatFixed6 writes no terminating zero, so the end is found from its length. Trimming
    // stops at the decimal point at the latest, which protects the zeros of the whole part:
    // 3000000000 becomes "3000000000." and 0.25 becomes "0.25".
    char* end = text + FormatFloatFixed6(value, text);
    while (end > text && end[-1] == '0')
        end--;
    Put(text, static_cast<int32_t>(end - text));
}

// Each component has WriteFloat's precision, so 0.0000001 is written, and read back, as 0.
void QV_IoStream::WriteVector3(const QV_Vector3& vector)
{
    WriteFloat(vector.x);
    WriteSpace();
    WriteFloat(vector.y);
    WriteSpace();
    WriteFloat(vector.z);
}

void QV_IoStream::WriteColorVector(const QV_ColorVector& color)
{
    WriteFloat(color.r);
    WriteSpace();
    WriteFloat(color.g);
    WriteSpace();
    WriteFloat(color.b);
    WriteSpace();
    WriteFloat(color.a);
}

// Writes the bytes as they are, without quotes; a text with blanks in it reads back as several
// words.
void QV_IoStream::WriteString(const char* text)
{
    if (!fReadMode && text)
        Put(text, static_cast<int32_t>(std::strlen(text)));
}

void QV_IoStream::WriteQuoted(const char* text)
{
    if (fReadMode)
        return;
    Put("\"", 1);
    // A '"' inside would end the value early when read back, so it becomes an apostrophe.
    for (const char* run = text ? text : ""; *run;) {
        // Whole runs between quotes go out in one piece. Without a further '"' the run reaches the
        // terminating zero and the loop ends. A null text still writes an empty pair of quotes, so
        // the reader finds a value.
        size_t length = std::strcspn(run, "\"");
        if (length > 0)
            Put(run, static_cast<int32_t>(length));
        run += length;
        if (*run == '"') {
            Put("'", 1);
            run++;
        }
    }
    Put("\"", 1);
}

// The counterpart of ReadPath, which joins a relative value to the folder again. For a file in
// "/a/b", "/a/b/c/x.png" is written as "c/x.png", while a path outside that folder stays whole.
// The comparison is byte by byte, so a folder spelled differently, in case for instance, counts as
// outside.
void QV_IoStream::WritePath(const char* path)
{
    if (fReadMode)
        return;
    if (!path || !IsFileStream()) {
        WriteQuoted(path);
        return;
    }
    QV_Path full(path);
    QV_String folder = full.Folder();
    QV_String own = OwnFolder(*this);
    const char* written = path;
    // Only a path inside our own folder is made relative: "/a/bc" is not inside "/a/b".
    int32_t ownLength = own.Length();
    if (ownLength > 0 && folder.Length() >= ownLength
        && std::memcmp(folder.Buffer(), own.Buffer(), ownLength) == 0
        && (folder.Length() == ownLength || IsPathSeparator(folder.Buffer()[ownLength])
            || IsPathSeparator(own.Buffer()[ownLength - 1]))) {
        // The separator after the folder must go too: "/c/x.png" would be taken for an absolute
        // path when read back.
        const char* relative = path + ownLength;
        if (IsPathSeparator(*relative))
            relative++;
        // The folder itself has no relative form: an empty value would read back as no path.
        if (*relative)
            written = relative;
    }
    QV_Path text(written);
    text.ConvertSlashes();
    WriteQuoted(text.Buffer());
}
