// The system's one string type: 8-bit text treated as UTF-8, with a byte length and a capacity.
#pragma once

#include <cstdint>

// Owns a heap buffer of text and offers two kinds of operation on it: the non-const methods change
// the buffer itself, and the const ones that cut or join return new strings. Both rest on one
// layout, in which fLength excludes the terminator and fCapacity includes it. Copying a string
// duplicates its bytes, so no two strings share a buffer.
class QV_String {
public:
    QV_String();
    QV_String(const QV_String& other);
    QV_String(const char* text);
    virtual ~QV_String();

    void Set(const char* text);
    QV_String& operator=(const QV_String& other);
    QV_String& operator=(const char* text);
    // Keeps only the low byte of every 16-bit unit (no UTF conversion).
    void SetWide(const char16_t* text);
    void SetInt(int value);

    // Never null. The pointer is lost once a change reallocates the buffer or the string is
    // destroyed.
    const char* Buffer() const { return fBuffer; }
    int32_t Length() const { return fLength; }
    int32_t Capacity() const { return fCapacity; }
    bool IsEmpty() const { return fLength == 0; }
    void Reserve(int32_t n);

    void Append(const char* text);
    void Append(const QV_String& other);
    void AppendChar(char ch);
    void AppendInt(int value);
    void InsertChar(int32_t index, char ch);
    void DeleteChar(int32_t index);
    void RemoveChar(char ch);
    void ToUpper();
    void ToLower();
    void TrimLeft();
    void TrimRight();

    QV_String Left(int32_t n) const;
    QV_String Right(int32_t n) const;
    QV_String Mid(int32_t start, int32_t end) const;
    QV_String BeforeFirst(char ch) const;
    QV_String BeforeLast(char ch) const;
    QV_String AfterFirst(char ch) const;
    QV_String AfterLast(char ch) const;
    QV_String Field(int n, char ch) const;

    int32_t FindFirst(char ch) const;
    int32_t FindLast(char ch) const;
    bool Contains(const char* text) const;

    bool operator==(const QV_String& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const QV_String& other) const { return !(*this == other); }
    bool operator!=(const char* text) const { return !(*this == text); }
    QV_String operator+(const QV_String& other) const;
    QV_String operator+(const char* text) const;

private:
    // All Append variants end here; bytes may point into this string's own buffer.
    void AppendBytes(const char* bytes, int32_t n);

    int32_t fLength;
    // Allocated bytes, kept above fLength so that the terminator fits.
    int32_t fCapacity;
    char* fBuffer;
};
