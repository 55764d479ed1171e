// QV_Message: named values stored as text, with their quoted text form and settings files.
#include "framework/core/records/qv_message.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "platform/system/platform_file.h"

namespace {

// Keeps a record as two parallel arrays, names and values, where the same index means the same
// entry. Typed setters turn their argument into text and go through Store, which finds or appends
// the entry; typed getters go through Find and parse the text back. Past kIndexedCount names the
// lookup moves from a plain scan to fIndex, which Store keeps in step with the names. The text
// form is written by WriteRecord and read by ReadFrom, and Load, Save and CopyFrom build on these
// two. Load and RemoveName fill a second record and swap it in.
constexpr const char* kEndToken = "QV_Message_end";
constexpr const char* kWhatToken = "what";
constexpr const char* kNestedText = "msg";
constexpr int32_t kCopyStreamSize = 128;
// Up to this many names a plain search is as fast as hashing and needs no table.
constexpr int32_t kIndexedCount = 16;

// Number texts are always in the C locale, whatever the process locale says, so that a
// settings file reads the same everywhere.
class NumberText {
public:
    explicit NumberText(int32_t value) { Finish(std::to_chars(fText, fText + kSize - 1, value).ptr); }
    explicit NumberText(float value)
    {
        // "%f": six decimals of the value widened to double.
        Finish(std::to_chars(fText, fText + kSize - 1, static_cast<double>(value), std::chars_format::fixed, 6).ptr);
    }

    const char* Text() const { return fText; }

private:
    // A sign, 39 digits, the point and six decimals make 47 characters at most, so to_chars cannot
    // run out of room, and the byte held back from it takes the closing zero.
    static constexpr int kSize = 128;

    void Finish(char* end) { *end = 0; }

    char fText[kSize];
};

// Reads numbers one after another from a text, as a run of "%ld" or "%f" conversions does:
// each skips white space first, and the first one that fails ends the run.
class NumberScanner {
public:
    explicit NumberScanner(const char* text) : fPosition(text ? text : ""), fFailed(false) {}

    // value is written only on success; FindInt relies on that. Parsing stops at the first
    // character that is no digit: "12.7" gives 12, and the next call then fails at ".7".
    bool NextInt(int32_t& value)
    {
        if (!SkipToNumber())
            return false;
        const char* digits = fPosition;
        bool negative = false;
        if (*digits == '-' || *digits == '+')
            negative = *digits++ == '-';
        if (*digits < '0' || *digits > '9')
            return Fail();
        // Out-of-range values are clamped rather than overflowing.
        int64_t magnitude = 0;
        // Capping at each digit keeps the 64-bit product from overflowing however long the text
        // is. The cap is one above INT32_MAX so that "-2147483648" still reads exactly, while
        // "9999999999" ends as 2147483647.
        for (; *digits >= '0' && *digits <= '9'; ++digits)
            magnitude = std::min<int64_t>(magnitude * 10 + (*digits - '0'), int64_t(INT32_MAX) + 1);
        int64_t result = negative ? -magnitude : magnitude;
        value = static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
        fPosition = digits;
        return true;
    }

    bool NextFloat(float& value)
    {
        if (!SkipToNumber())
            return false;
        const char* start = fPosition;
        // from_chars takes a minus sign but no plus, so a plus is stepped over. In "+-5" it stays
        // and makes the parse fail; skipping it would yield -5.
        if (*start == '+' && start[1] != '-')
            start++;
        float result = 0.0f;
        std::from_chars_result parsed = std::from_chars(start, start + std::strlen(start), result);
        // "nan" and "inf" parse, but no setting means them, and they poison every later use.
        if (parsed.ec != std::errc() || !std::isfinite(result))
            return Fail();
        value = result;
        fPosition = parsed.ptr;
        return true;
    }

private:
    bool SkipToNumber()
    {
        if (fFailed)
            return false;
        while (*fPosition == ' ' || (*fPosition >= '\t' && *fPosition <= '\r'))
            fPosition++;
        return *fPosition != 0 || Fail();
    }

    bool Fail()
    {
        fFailed = true;
        return false;
    }

    const char* fPosition;
    // Stays set once a number fails, so a later one cannot slide into the wrong field: "1 x 3"
    // gives 1 and nothing more.
    bool fFailed;
};

// Numbers are int32_t or float, the two that NumberText writes.
template <typename Number>
QV_String JoinNumbers(std::initializer_list<Number> values)
{
    QV_String text;
    for (Number value : values) {
        if (!text.IsEmpty())
            text.AppendChar(' ');
        text.Append(NumberText(value).Text());
    }
    return text;
}

// Writes the pieces of the text form, remembering whether every byte went out.
class TokenWriter {
public:
    explicit TokenWriter(QV_IoStream& stream) : fStream(stream), fComplete(true) {}

    // A short write lowers fComplete for good while later pieces are still tried, so one check at
    // the end covers the whole record.
    void Raw(const char* bytes, int32_t n)
    {
        if (n > 0 && fStream.Write(bytes, n) != n)
            fComplete = false;
    }

    void Tabs(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            Raw("\t", 1);
    }

    // The text form has no escape for a double quote, so those are left out of the token.
    void Quoted(const char* text)
    {
        Raw("\"", 1);
        const char* run = text ? text : "";
        while (*run) {
            const char* quote = std::strchr(run, '"');
            int32_t length = quote ? static_cast<int32_t>(quote - run) : static_cast<int32_t>(std::strlen(run));
            Raw(run, length);
            run += length;
            if (quote)
                run++;
        }
        Raw("\"", 1);
    }

    bool Complete() const { return fComplete; }

private:
    QV_IoStream& fStream;
    bool fComplete;
};

// The end token is written last, so a reader that meets it knows the record was written to its
// end. Only fText goes out, which is why nested records and pointers stay behind.
bool WriteRecord(const QV_String* names, const QV_MessageValue* values, int32_t count, int32_t what,
                 bool withWhat, QV_IoStream& stream)
{
    TokenWriter writer(stream);
    int32_t indent = stream.Indent();
    if (withWhat) {
        writer.Quoted(kWhatToken);
        writer.Tabs(indent);
        writer.Quoted(NumberText(what).Text());
        writer.Raw("\n", 1);
    }
    for (int32_t i = 0; i < count; ++i) {
        writer.Tabs(indent);
        writer.Quoted(names[i].Buffer());
        writer.Raw("\t", 1);
        writer.Quoted(values[i].fText.Buffer());
        writer.Raw("\n", 1);
    }
    writer.Tabs(indent);
    writer.Quoted(kEndToken);
    writer.Raw("\t", 1);
    writer.Quoted("TRUE");
    writer.Raw("\n", 1);
    return writer.Complete();
}

} // namespace

// Destroys nested records in turn. Code that hands fMessage to another owner must null it here
// first, or it is deleted twice.
QV_MessageValue::~QV_MessageValue()
{
    delete fMessage;
}

QV_Message::QV_Message() : QV_Message(0)
{
}

QV_Message::QV_Message(int32_t what)
    : fWhat(what), fCount(0), fCapacity(2), fNames(new QV_String[2]), fValues(new QV_MessageValue[2])
{
}

QV_Message::~QV_Message()
{
    delete[] fNames;
    delete[] fValues;
}

// Values cannot be assigned whole, so each field is carried over by hand; a field added to
// QV_MessageValue needs a line here, in CopyEntryInto and in Store.
void QV_Message::Grow()
{
    int32_t capacity = fCapacity * 2;
    QV_String* names = new QV_String[capacity];
    QV_MessageValue* values = new QV_MessageValue[capacity];
    // Hidden entries (after ReadFrom) move too, so their nested records stay owned.
    for (int32_t i = 0; i < fCapacity; ++i) {
        names[i] = fNames[i];
        values[i].fText = fValues[i].fText;
        // Emptying the old slot hands over ownership; otherwise delete[] below would destroy the
        // record that the new slot points to.
        values[i].fMessage = std::exchange(fValues[i].fMessage, nullptr);
        values[i].fPointer = fValues[i].fPointer;
        values[i].fSerial = fValues[i].fSerial;
        values[i].fHasPointer = fValues[i].fHasPointer;
    }
    delete[] fNames;
    delete[] fValues;
    fNames = names;
    fValues = values;
    fCapacity = capacity;
}

const char* QV_Message::NameAt(int32_t index) const
{
    return index >= 0 && index < fCount ? fNames[index].Buffer() : nullptr;
}

void QV_Message::ClearNames()
{
    fCount = 0;
    fIndex.Clear();
}

// other must not hold this name yet, since fMessage is overwritten without deleting an earlier
// one; both callers fill a fresh record. The pointer fields are set after Store because Store
// resets them.
void QV_Message::CopyEntryInto(int32_t index, QV_Message& other) const
{
    const QV_MessageValue& value = fValues[index];
    QV_MessageValue& stored = other.Store(fNames[index].Buffer(), value.fText.Buffer());
    stored.fPointer = value.fPointer;
    stored.fSerial = value.fSerial;
    stored.fHasPointer = value.fHasPointer;
    if (value.fMessage)
        stored.fMessage = value.fMessage->Duplicate();
}

QV_Message* QV_Message::Duplicate() const
{
    QV_Message* copy = new QV_Message(fWhat);
    for (int32_t i = 0; i < fCount; ++i)
        CopyEntryInto(i, *copy);
    return copy;
}

// Rebuilds the record without the entry instead of shifting slots, so the index comes out with the
// right entry numbers. Nested records are duplicated and the old ones die with kept, so a pointer
// got earlier from GetMessage is no longer valid, even for a name that stays.
bool QV_Message::RemoveName(const char* name)
{
    const int32_t removed = IndexOf(name);
    if (removed < 0)
        return false;
    QV_Message kept(fWhat);
    for (int32_t i = 0; i < fCount; ++i) {
        if (i != removed)
            CopyEntryInto(i, kept);
    }
    Swap(kept);
    return true;
}

// Null is looked up as the empty name, as Store saves it. The limit must match the one in Store:
// up to 16 names are scanned, and from 17 on the index exists.
int32_t QV_Message::IndexOf(const char* name) const
{
    const char* wanted = name ? name : "";
    if (fCount <= kIndexedCount) {
        for (int32_t i = 0; i < fCount; ++i) {
            if (std::strcmp(fNames[i].Buffer(), wanted) == 0)
                return i;
        }
        return -1;
    }
    const size_t length = std::strlen(wanted);
    return fIndex.Find(fNames, wanted, length, QV_NameIndex::Hash(wanted, length));
}

const QV_MessageValue* QV_Message::Find(const char* name) const
{
    int32_t index = IndexOf(name);
    return index < 0 ? nullptr : &fValues[index];
}

// The returned reference holds only until the next call that may grow the arrays. An entry found
// again keeps its fMessage, which Set for nested records then replaces.
QV_MessageValue& QV_Message::Store(const char* name, const char* text)
{
    // Growing comes first, even when the name is already present. The name or text may point
    // into this record's own arrays, which growing frees: keep copies while it does.
    QV_String nameCopy;
    QV_String textCopy;
    if (fCount == fCapacity) {
        nameCopy.Set(name);
        textCopy.Set(text);
        name = nameCopy.Buffer();
        text = textCopy.Buffer();
        Grow();
    }
    int32_t index = IndexOf(name);
    if (index < 0) {
        index = fCount++;
        fNames[index].Set(name ? name : "");
        // The 17th name builds the index from all names at once, and from the 18th on just the new
        // one is added. Both read fNames, so the name has to be stored first.
        if (fCount > kIndexedCount) {
            if (fIndex.IsEmpty())
                fIndex.Build(fNames, fCount);
            else
                fIndex.Add(fNames, index);
        }
        // The slot may still hold a value hidden by ReadFrom: none of it may show again.
        delete std::exchange(fValues[index].fMessage, nullptr);
    }
    QV_MessageValue& value = fValues[index];
    value.fText.Set(text ? text : "");
    value.fPointer = nullptr;
    value.fSerial = 0;
    value.fHasPointer = false;
    return value;
}

// fIndex has to travel with fNames, since its slots hold numbers into that array. Each record then
// frees what it ended up with.
void QV_Message::Swap(QV_Message& other)
{
    std::swap(fWhat, other.fWhat);
    std::swap(fCount, other.fCount);
    std::swap(fCapacity, other.fCapacity);
    std::swap(fNames, other.fNames);
    std::swap(fValues, other.fValues);
    std::swap(fIndex, other.fIndex);
}

void QV_Message::Set(const char* name, const char* text)
{
    Store(name, text);
}

void QV_Message::Set(const char* name, const QV_String& text)
{
    Store(name, text.Buffer());
}

void QV_Message::Set(const char* name, bool flag)
{
    Store(name, flag ? "TRUE" : "FALSE");
}

void QV_Message::Set(const char* name, int32_t value)
{
    Store(name, NumberText(value).Text());
}

void QV_Message::Set(const char* name, float value)
{
    Store(name, NumberText(value).Text());
}

void QV_Message::Set(const char* name, const rgb_color& color)
{
    Store(name, JoinNumbers({ int32_t(color.r), int32_t(color.g), int32_t(color.b), int32_t(color.a) }).Buffer());
}

void QV_Message::Set(const char* name, const QV_Point& point)
{
    Store(name, JoinNumbers({ point.x, point.y }).Buffer());
}

void QV_Message::Set(const char* name, const QV_Vector2& vector)
{
    Store(name, JoinNumbers({ vector.x, vector.y }).Buffer());
}

void QV_Message::Set(const char* name, const QV_Vector3& vector)
{
    Store(name, JoinNumbers({ vector.x, vector.y, vector.z }).Buffer());
}

void QV_Message::Set(const char* name, const QV_Rect& rect)
{
    Store(name, JoinNumbers({ rect.left, rect.top, rect.right, rect.bottom }).Buffer());
}

void QV_Message::Set(const char* name, QV_Message* nested)
{
    QV_MessageValue& value = Store(name, kNestedText);
    // Setting the record already held must not delete it, or the entry would keep a dead pointer.
    if (value.fMessage != nested) {
        delete value.fMessage;
        value.fMessage = nested;
    }
}

void QV_Message::SetPtr(const char* name, void* pointer, uint64_t serial)
{
    char text[32];
    *std::to_chars(text, text + sizeof text - 1, reinterpret_cast<uintptr_t>(pointer)).ptr = 0;
    // Store resets the pointer fields, so they are filled in after it. fHasPointer tells a stored
    // null pointer from a plain text.
    QV_MessageValue& value = Store(name, text);
    value.fPointer = pointer;
    value.fSerial = serial;
    value.fHasPointer = true;
}

bool QV_Message::HasKey(const char* name) const
{
    return IndexOf(name) >= 0;
}

bool QV_Message::GetString(const char* name, const char*& text) const
{
    const QV_MessageValue* value = Find(name);
    if (!value)
        return false;
    text = value->fText.Buffer();
    return true;
}

bool QV_Message::GetStringCopy(const char* name, QV_String& text) const
{
    const QV_MessageValue* value = Find(name);
    if (!value)
        return false;
    text = value->fText;
    return true;
}

bool QV_Message::GetBool(const char* name, bool& flag) const
{
    const QV_MessageValue* value = Find(name);
    if (!value)
        return false;
    // The copy keeps the stored text as it was. "True" gives true; "yes" sets flag to false and
    // the call still answers true.
    QV_String lower(value->fText);
    lower.ToLower();
    flag = lower == "true" || lower == "1";
    return true;
}

// Answers whether the name is present, not whether its text is a number, and GetInt starts from 0
// for that reason. A float stored as "3.750000" reads as 3.
bool QV_Message::FindInt(const char* name, int32_t& value) const
{
    const QV_MessageValue* found = Find(name);
    if (!found)
        return false;
    NumberScanner(found->fText.Buffer()).NextInt(value);
    return true;
}

bool QV_Message::FindFloat(const char* name, float& value) const
{
    const QV_MessageValue* found = Find(name);
    if (!found)
        return false;
    NumberScanner(found->fText.Buffer()).NextFloat(value);
    return true;
}

bool QV_Message::FindPtr(const char* name, void*& pointer) const
{
    uint64_t serial = 0;
    return FindPtr(name, pointer, serial);
}

bool QV_Message::FindPtr(const char* name, void*& pointer, uint64_t& serial) const
{
    const QV_MessageValue* found = Find(name);
    if (!found || !found->fHasPointer)
        return false;
    pointer = found->fPointer;
    serial = found->fSerial;
    return true;
}

int32_t QV_Message::GetInt(const char* name) const
{
    int32_t value = 0;
    FindInt(name, value);
    return value;
}

float QV_Message::GetFloat(const char* name) const
{
    float value = 0.0f;
    FindFloat(name, value);
    return value;
}

void* QV_Message::GetPtr(const char* name) const
{
    void* pointer = nullptr;
    FindPtr(name, pointer);
    return pointer;
}

bool QV_Message::GetColor(const char* name, rgb_color& color) const
{
    const QV_MessageValue* found = Find(name);
    if (!found)
        return false;
    NumberScanner scanner(found->fText.Buffer());
    // "300 -5" sets r to 255 and g to 0, then the loop ends and b and a keep the caller's values.
    for (uint8_t* channel : { &color.r, &color.g, &color.b, &color.a }) {
        int32_t value = 0;
        if (!scanner.NextInt(value))
            break;
        *channel = static_cast<uint8_t>(std::clamp<int32_t>(value, 0, 255));
    }
    return true;
}

QV_Point QV_Message::GetPoint(const char* name) const
{
    QV_Point point;
    if (const QV_MessageValue* found = Find(name)) {
        NumberScanner scanner(found->fText.Buffer());
        // The first number that fails ends the chain: "1.5 2" gives x 1, fails at ".5" and never
        // reaches the 2.
        scanner.NextInt(point.x) && scanner.NextInt(point.y);
    }
    return point;
}

QV_Vector2 QV_Message::GetVector2(const char* name) const
{
    QV_Vector2 vector;
    if (const QV_MessageValue* found = Find(name)) {
        NumberScanner scanner(found->fText.Buffer());
        scanner.NextFloat(vector.x) && scanner.NextFloat(vector.y);
    }
    return vector;
}

QV_Vector3 QV_Message::GetVector3(const char* name) const
{
    QV_Vector3 vector;
    if (const QV_MessageValue* found = Find(name)) {
        NumberScanner scanner(found->fText.Buffer());
        scanner.NextFloat(vector.x) && scanner.NextFloat(vector.y) && scanner.NextFloat(vector.z);
    }
    return vector;
}

QV_Rect QV_Message::GetRect(const char* name) const
{
    QV_Rect rect;
    if (const QV_MessageValue* found = Find(name)) {
        NumberScanner scanner(found->fText.Buffer());
        scanner.NextInt(rect.left) && scanner.NextInt(rect.top) && scanner.NextInt(rect.right)
            && scanner.NextInt(rect.bottom);
    }
    return rect;
}

// A name set with a null record, or read back from the text form, where just "msg" arrives,
// answers false like an absent one.
bool QV_Message::GetMessage(const char* name, QV_Message*& nested)
{
    int32_t index = IndexOf(name);
    if (index < 0 || !fValues[index].fMessage)
        return false;
    nested = fValues[index].fMessage;
    return true;
}

bool QV_Message::GetMessage(const char* name, const QV_Message*& nested) const
{
    const QV_MessageValue* found = Find(name);
    if (!found || !found->fMessage)
        return false;
    nested = found->fMessage;
    return true;
}

// A name repeated in the stream goes through Set again, so the last value wins at the place of the
// first.
bool QV_Message::ReadFrom(QV_IoStream& stream)
{
    fCount = 0;
    fIndex.Clear();
    QV_String name;
    QV_String value;
    // ReadString stops at 65535 bytes, so an overlong token ends the record like a broken one.
    while (stream.ReadString(name) && stream.ReadString(value)) {
        // Both tokens are caught before Set, so neither becomes an entry. Without a "what" pair
        // fWhat stays as it was.
        if (name == kWhatToken)
            NumberScanner(value.Buffer()).NextInt(fWhat);
        else if (name == kEndToken)
            return true;
        else
            Set(name.Buffer(), value);
    }
    return false;
}

// Drops the answer of WriteRecord, which is why Save calls that function itself.
void QV_Message::WriteTo(bool withWhat, QV_IoStream& stream) const
{
    WriteRecord(fNames, fValues, fCount, fWhat, withWhat, stream);
}

bool QV_Message::Load(const char* path)
{
    QV_FileStream file;
    if (file.Open(path, true) != 0)
        return false;
    // A damaged file must not cost the settings already held.
    QV_Message loaded(fWhat);
    // loaded starts with this record's code because Save leaves it out of the file, and Swap
    // exchanges fWhat too.
    bool complete = loaded.ReadFrom(file);
    file.Close();
    if (!complete)
        return false;
    Swap(loaded);
    return true;
}

bool QV_Message::Save(const char* path) const
{
    if (fCount <= 0)
        return true;
    if (!path || !*path)
        return false;
    QV_String temporary(path);
    temporary.Append(".tmp");
    QV_FileStream file;
    if (file.Open(temporary.Buffer(), false, true) != 0)
        return false;
    bool written = WriteRecord(fNames, fValues, fCount, fWhat, false, file);
    file.Close();
    // Reading the file back catches what was lost when the file was closed (a full disk).
    QV_Message check;
    // The old file is replaced only after every byte was accepted and a fresh read reached the end
    // token; && keeps that order.
    bool saved = written && check.Load(temporary.Buffer()) && Platform::ReplaceFile(temporary.Buffer(), path);
    if (!saved)
        Platform::RemoveFile(temporary.Buffer());
    return saved;
}

// other is written out in full before ReadFrom hides the entries here. When the stream cannot be
// opened, the record stays as it was.
void QV_Message::CopyFrom(const QV_Message& other)
{
    QV_MemStream stream;
    if (stream.Open(kCopyStreamSize) != 0)
        return;
    other.WriteTo(true, stream);
    stream.Rewind();
    ReadFrom(stream);
}
