// A record of named values: events, commands, posted messages, dialog values and settings files.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/records/qv_nameindex.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"

// The value of one name: its text, optionally a nested record (owned) and, only when set by
// QV_Message::SetPtr, a pointer. The pointer lives in its own slot so that no text, whether
// read from a file or copied from another record, can ever turn into a pointer. Beside it may
// lie the serial number of the object it names, which tells that object from a later one at
// the same address.
class QV_MessageValue {
public:
    QV_MessageValue() = default;
    ~QV_MessageValue();
    QV_MessageValue(const QV_MessageValue&) = delete;
    QV_MessageValue& operator=(const QV_MessageValue&) = delete;

    QV_String fText;
    QV_Message* fMessage = nullptr;
    void* fPointer = nullptr;
    // 0: none given.
    uint64_t fSerial = 0;
    bool fHasPointer = false;
};

// Names are unique within a record, compared byte for byte, and keep the order in which they
// were first set. Typed values are stored as text: integers "%ld" (32-bit), floats "%f", both
// in the C locale; flags "TRUE"/"FALSE"; colours, points and rectangles as "%ld" lists; vectors
// as "%f" lists; a nested record as the text "msg" plus the record.
//
// The text form is quoted name/value pairs, one per line, ending with "QV_Message_end" "TRUE";
// nested records and pointers do not travel through it (a pointer's text may be written, but
// reading it back gives only text).
class QV_Message {
public:
    QV_Message();
    explicit QV_Message(int32_t what);
    ~QV_Message();
    QV_Message(const QV_Message&) = delete;
    QV_Message& operator=(const QV_Message&) = delete;

    int32_t fWhat;

    int32_t CountNames() const { return fCount; }
    int32_t Capacity() const { return fCapacity; }
    // The name at index, in the order names were first set; null out of range.
    const char* NameAt(int32_t index) const;
    // Hides every value, as ReadFrom does before reading; the code stays. Hidden nested
    // records stay owned until their slot is reused or the record is destroyed.
    void ClearNames();
    // A new record with the code and every value: texts, pointers and nested records, these
    // copied in turn. The caller owns it.
    QV_Message* Duplicate() const;

    // Setting a name again keeps its place and its nested record, and drops its pointer.
    void Set(const char* name, const char* text);
    void Set(const char* name, const QV_String& text);
    void Set(const char* name, bool flag);
    void Set(const char* name, int32_t value);
    void Set(const char* name, float value);
    void Set(const char* name, const rgb_color& color);
    void Set(const char* name, const QV_Point& point);
    void Set(const char* name, const QV_Vector2& vector);
    void Set(const char* name, const QV_Vector3& vector);
    void Set(const char* name, const QV_Rect& rect);
    // The record takes ownership of nested (which may be null: the text "msg" alone). A nested
    // record that the name held before is deleted.
    void Set(const char* name, QV_Message* nested);
    // The pointer is not owned. Its text is the address as a decimal number. A serial (not 0)
    // is kept beside the pointer and never shows in the text.
    void SetPtr(const char* name, void* pointer, uint64_t serial = 0);

    bool HasKey(const char* name) const;
    // Takes the name and its value out; the others keep their order. False when absent.
    bool RemoveName(const char* name);
    // text stays valid until the value of that name changes.
    bool GetString(const char* name, const char*& text) const;
    bool GetStringCopy(const char* name, QV_String& text) const;
    // true when the text, lower-cased, is "true" or "1". Absent: false and flag unchanged.
    bool GetBool(const char* name, bool& flag) const;
    // Present: true, value parsed (unchanged when the text is no number). Absent: false.
    bool FindInt(const char* name, int32_t& value) const;
    bool FindFloat(const char* name, float& value) const;
    // Only a pointer stored by SetPtr is found; any other value answers false.
    bool FindPtr(const char* name, void*& pointer) const;
    // The same, with the serial set beside the pointer (0 when none was).
    bool FindPtr(const char* name, void*& pointer, uint64_t& serial) const;
    // 0 (null) when absent or when the text is no number (no pointer).
    int32_t GetInt(const char* name) const;
    float GetFloat(const char* name) const;
    void* GetPtr(const char* name) const;
    // Each number present is clamped to 0..255; missing numbers leave their channel unchanged.
    bool GetColor(const char* name, rgb_color& color) const;
    // Fields that are absent or no number are 0.
    QV_Point GetPoint(const char* name) const;
    QV_Vector2 GetVector2(const char* name) const;
    QV_Vector3 GetVector3(const char* name) const;
    QV_Rect GetRect(const char* name) const;
    // true when the name holds a nested record; it stays owned by this record.
    bool GetMessage(const char* name, QV_Message*& nested);
    bool GetMessage(const char* name, const QV_Message*& nested) const;

    // Hides the earlier values, then reads pairs until the end token, the end of the stream
    // or the first token that is not quoted; the pairs read so far stay. "what" sets fWhat.
    // Answers whether the end token was reached. From a file stream, CR LF inside a name or
    // value reads as LF, undoing the file stream's writing of LF as CR LF.
    bool ReadFrom(QV_IoStream& stream);
    // Double quotes are left out of the written names and values (the record keeps them).
    void WriteTo(bool withWhat, QV_IoStream& stream) const;

    // Replaces the record with the file's only when the file opened and reading reached the
    // end token; otherwise the record is unchanged and the answer false.
    bool Load(const char* path);
    // Writes a temporary file beside path and puts it in place of the old one, so a failed
    // save leaves the old file whole. An empty record writes nothing (answers true) and leaves
    // an existing file untouched.
    bool Save(const char* path) const;
    // Copies names, texts and fWhat through the text form: nested records arrive as the text
    // "msg" and pointers as their number text, neither of them usable as such.
    void CopyFrom(const QV_Message& other);

private:
    void Grow();
    // Sets the entry's name and value (nested records copied) in other.
    void CopyEntryInto(int32_t index, QV_Message& other) const;
    int32_t IndexOf(const char* name) const;
    // Grows when full, then finds or appends the entry; the caller sets the value.
    QV_MessageValue& Store(const char* name, const char* text);
    const QV_MessageValue* Find(const char* name) const;
    void Swap(QV_Message& other);

    int32_t fCount;
    int32_t fCapacity;
    QV_String* fNames;
    QV_MessageValue* fValues;
    // Built once the record holds more than a few names (events and commands hold a handful
    // and never need it), so that settings and string tables load in linear time.
    QV_NameIndex fIndex;
};
