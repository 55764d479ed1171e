// The stream under every text format: positions, raw and token reads, raw writes, typed values.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"

class QV_Path;
class QV_Point;
class QV_Rect;
class QV_Vector2;
class QV_Vector3;
struct QV_ColorVector;
struct rgb_color;

// Readers are token based: they skip white space (blank, tab, CR, LF, VT, FF) between tokens,
// so CR and LF are both line ends. A maximum size counts the terminating zero: a destination
// of size m receives at most m - 1 bytes. The token rules are QV_TextLexer's; a stream supplies
// its bytes and picks the rules where the kinds differ. The base class does nothing: reads fail,
// writes write nothing.
class QV_IoStream {
public:
    static constexpr int32_t kWorkBufferSize = 65536;

    QV_IoStream();
    virtual ~QV_IoStream();
    QV_IoStream(const QV_IoStream&) = delete;
    QV_IoStream& operator=(const QV_IoStream&) = delete;

    virtual bool IsFileStream() const;
    virtual bool IsOpen() const;
    virtual void Close();
    virtual void SavePosition();
    virtual void RestorePosition();
    virtual void Rewind();
    virtual int64_t Size();
    virtual int64_t Tell();
    // Byte position from the start.
    virtual void Seek(int64_t offset);
    virtual bool AtEnd();
    // Returns the number of bytes read.
    virtual int32_t Read(void* destination, int32_t n);
    virtual bool SkipLine();
    virtual bool SkipPast(char byte);
    virtual bool ReadChar(char& byte);
    virtual bool ReadInt(int32_t& value);
    virtual bool ReadFloat(float& value);
    virtual bool ReadBool(bool& value);
    virtual bool ReadWord(int32_t maxSize, char* destination);
    virtual bool ReadQuoted(int32_t maxSize, char* destination);
    virtual bool ReadLine(int32_t maxSize, char* destination);
    // Returns the number of bytes written; 0 in read mode.
    virtual int32_t Write(const void* bytes, int32_t n);

    // True when opened for reading; a stream in read mode refuses every write.
    bool IsReadMode() const { return fReadMode; }

    // The format version of the document being read or written.
    int32_t Version() const { return fVersion; }
    void SetVersion(int32_t version) { fVersion = version; }

    int32_t Indent() const { return fIndent; }
    void SetIndent(int32_t indent) { fIndent = indent; }
    void IncreaseIndent() { fIndent++; }
    void DecreaseIndent() { if (fIndent > 0) fIndent--; }

    // Set by the first write that fails (a full disk, memory running out, a stream that is not
    // open); from then on every write is skipped, so a writer can go on to its end and its
    // caller tests the flag once. Opening the stream again clears it.
    // A stream that holds written bytes back hands them on first, so the answer covers them.
    bool HasWriteError() const
    {
        SettleWrites();
        return fWriteError;
    }

    // Marks a stream that carries an undo snapshot while it is read back: a layer reader may
    // skip reloading its outside files, which the snapshot's layer still holds. The document's
    // undo and redo set it; writing the stream again from its start clears it.
    bool IsUndoSnapshot() const { return fUndoSnapshot; }
    void SetUndoSnapshot(bool on) { fUndoSnapshot = on; }

    // The document this write belongs to, for records that name other layers by their number
    // in it. The stream only carries it; the document model sets and reads it, typed, through
    // KavoDoc::SetWritingDocument and KavoDoc::WritingDocument. Null on any other write.
    const void* WritingDocument() const { return fWritingDocument; }
    void SetWritingDocument(const void* document) { fWritingDocument = document; }

    // The first failure of a whole read: a later failure never replaces it.
    const QV_String& ErrorText() const { return fErrorText; }
    void SetErrorText(const char* text);

    // 1-based line number of the current position.
    int32_t CurrentLine();

    // Each destination changes only when every value was read.
    bool ReadVector2(QV_Vector2& vector);
    bool ReadVector3(QV_Vector3& vector);
    bool ReadColorVector(QV_ColorVector& color);
    bool ReadPoint(QV_Point& point);
    bool ReadRect(QV_Rect& rect);
    bool ReadColor(rgb_color& color);
    bool ReadString(QV_String& text);
    // A relative value is taken relative to the folder of a file stream's own file.
    bool ReadPath(QV_Path& path);

    void WriteSpace();
    void WriteNewline();
    void WriteIndent();
    void WriteInt(int32_t value);
    void WritePoint(const QV_Point& point);
    void WriteRect(const QV_Rect& rect);
    void WriteColor(const rgb_color& color);
    void WriteFloat(float value);
    void WriteVector3(const QV_Vector3& vector);
    void WriteColorVector(const QV_ColorVector& color);
    void WriteString(const char* text);
    // Quoted texts have no escape: a '"' inside the text is written as '\''.
    void WriteQuoted(const char* text);
    // On a file stream a path inside the folder of the stream's file is written relative to it.
    void WritePath(const char* path);

protected:
    // Streams that gather writes pass them on here; the base holds nothing back.
    virtual void SettleWrites() const {}

    // The typed writers' way to Write: straight into the free room a gathering stream offers
    // (fPutNext up to fPutEnd), without a call per token; through Write when it offers none or
    // the bytes do not fit.
    void Put(const char* bytes, int32_t n)
    {
        if (n <= fPutEnd - fPutNext) {
            for (int32_t i = 0; i < n; ++i)
                fPutNext[i] = bytes[i];
            fPutNext += n;
            return;
        }
        Write(bytes, n);
    }
    char* fPutNext = nullptr;
    char* fPutEnd = nullptr;

    template <class Source>
    friend class QV_TextLexer;

    static bool IsWhiteSpace(int byte);
    // Number parsing for the token readers: the longest number at the start of the text, in
    // the C locale whatever the process locale is. Integers beyond 32 bits are clamped.
    static bool ParseInt(const char* text, int32_t length, int32_t& value);
    static bool ParseFloat(const char* text, int32_t length, float& value);

    bool fReadMode;
    bool fWriteError;
    bool fUndoSnapshot;
    int32_t fVersion;
    int32_t fIndent;
    char* fWorkBuffer;
    QV_String fErrorText;
    const void* fWritingDocument;
};
