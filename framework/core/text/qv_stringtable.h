// The loaded string table that localised literals ("key path=default text") are looked up in.
#pragma once

#include <cstdint>
#include <mutex>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"

// The table is a tree of records: "/Menus/File/New=New" is the value "New" in the record
// "File" in the record "Menus". It is written only while loading, before other threads run;
// lookups only read it, so any thread may look up at once. Each thread has its own ring of
// 32 result slots: a returned text survives the next 31 lookups of the same thread.
class QV_StringTable {
public:
    static constexpr int32_t kRingSize = 32;
    static constexpr int32_t kLineBufferSize = 4096;
    static constexpr int32_t kMaxLocaleCodeLength = 8;

    QV_StringTable();
    ~QV_StringTable();
    QV_StringTable(const QV_StringTable&) = delete;
    QV_StringTable& operator=(const QV_StringTable&) = delete;

    // Reads the UTF-8 file at path, line by line; answers false, and stays unloaded, when it
    // does not open. The table counts as loaded once the file opened, even without entries.
    bool Load(const char* path);
    bool IsLoaded() const { return fLoaded; }

    // The text for literal's key path, or its default text; never null.
    const char* Lookup(const char* literal) const;

    // The code the table declares for itself under "/Strings/Locale" ("EN" without one);
    // the first answer is kept.
    const QV_String& CurrentLocale() const;
    // "French", "German", "Japanese" for FR, DE, JA; "English" otherwise.
    const char* CurrentLanguageName() const;

    // A locale code ends up in a file name, so only short codes of letters and '-' are taken
    // (1 to kMaxLocaleCodeLength bytes); anything else becomes "EN".
    static bool IsSafeLocaleCode(const char* code);
    static QV_String SafeLocaleCode(const char* code);
    // "Strings.<code>.txt" with the code made safe as above.
    static QV_String FileNameForLocale(const char* code);
    static const char* LanguageNameOf(const char* code);

    // The tree itself, for callers that walk it.
    const QV_Message& Table() const { return fTable; }

private:
    void AddEntry(const char* keyPath, const char* text);

    QV_Message fTable;
    bool fLoaded;
    mutable std::mutex fLocaleLock;
    mutable bool fLocaleKnown;
    mutable QV_String fLocale;
};
