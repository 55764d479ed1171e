// QV_StringTable: loads "key path=text" lines into a tree of records and looks literals up.
#include "framework/core/text/qv_stringtable.h"

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/streams/qv_filestream.h"

namespace {

// One ring per thread: threads never overwrite each other's results, so the rule that a
// result survives 31 further lookups holds for each thread on its own.
struct ResultRing {
    QV_String slots[QV_StringTable::kRingSize];
    int32_t index = 0;
};

thread_local ResultRing resultRing;
// Holds one key path component at a time; it grows to the longest and is then reused.
thread_local std::string componentBuffer;

QV_String& NextResultSlot()
{
    resultRing.index = (resultRing.index + 1) % QV_StringTable::kRingSize;
    return resultRing.slots[resultRing.index];
}

// Walks the components of a key path: "/A/B/C" gives the records A and B and the value
// name C. The text before the first '/' is not used; a path without '/' names the empty value.
class KeyPath {
public:
    KeyPath(const char* path, int32_t length) : fEnd(path + length), fSlashes(0)
    {
        for (const char* c = path; c < fEnd; ++c)
            fSlashes += *c == '/';
        fNext = static_cast<const char*>(std::memchr(path, '/', length));
    }

    // Number of nested records to descend through before the value name.
    int32_t RecordCount() const { return fSlashes > 1 ? fSlashes - 1 : 0; }

    // The next component (after the next '/'), in the calling thread's component buffer.
    const char* NextComponent()
    {
        componentBuffer.clear();
        if (!fNext)
            return componentBuffer.c_str();
        const char* start = fNext + 1;
        const char* slash = static_cast<const char*>(std::memchr(start, '/', fEnd - start));
        const char* stop = slash ? slash : fEnd;
        componentBuffer.assign(start, stop);
        fNext = slash;
        return componentBuffer.c_str();
    }

private:
    const char* fEnd;
    int32_t fSlashes;
    const char* fNext;
};

} // namespace

QV_StringTable::QV_StringTable() : fLoaded(false), fLocaleKnown(false)
{
}

QV_StringTable::~QV_StringTable() = default;

bool QV_StringTable::Load(const char* path)
{
    QV_FileStream file;
    if (file.Open(path, true) != 0)
        return false;
    fLoaded = true;
    std::unique_ptr<char[]> line(new char[kLineBufferSize]);
    // A line too long for the buffer ends the loading; CR LF files give empty lines between.
    while (file.ReadLine(kLineBufferSize, line.get())) {
        const char* equals = std::strchr(line.get(), '=');
        if (!equals || equals[1] == 0)
            continue;
        QV_String keyPath = QV_String(line.get()).Left(static_cast<int32_t>(equals - line.get()));
        AddEntry(keyPath.Buffer(), equals + 1);
    }
    file.Close();
    return true;
}

void QV_StringTable::AddEntry(const char* keyPath, const char* text)
{
    KeyPath components(keyPath, static_cast<int32_t>(std::strlen(keyPath)));
    QV_Message* record = &fTable;
    for (int32_t i = components.RecordCount(); i > 0; --i) {
        const char* name = components.NextComponent();
        QV_Message* nested = nullptr;
        if (!record->GetMessage(name, nested)) {
            nested = new QV_Message;
            // A name that already holds a text keeps it: "/A=x" stays reachable after "/A/B=y".
            QV_String earlierText;
            bool hadText = record->GetStringCopy(name, earlierText);
            record->Set(name, nested);
            if (hadText)
                record->Set(name, earlierText);
        }
        record = nested;
    }
    record->Set(components.NextComponent(), text);
}

const char* QV_StringTable::Lookup(const char* literal) const
{
    QV_String& slot = NextResultSlot();
    if (!literal) {
        slot.Set("");
        return slot.Buffer();
    }
    const char* equals = std::strchr(literal, '=');
    slot.Set(equals ? equals + 1 : "");
    if (!fLoaded)
        return slot.Buffer();
    int32_t keyLength = static_cast<int32_t>(equals ? equals - literal : std::strlen(literal));
    KeyPath components(literal, keyLength);
    const QV_Message* record = &fTable;
    for (int32_t i = components.RecordCount(); i > 0; --i) {
        if (!record->GetMessage(components.NextComponent(), record))
            return slot.Buffer();
    }
    const char* text = nullptr;
    if (record->GetString(components.NextComponent(), text))
        slot.Set(text);
    return slot.Buffer();
}

const QV_String& QV_StringTable::CurrentLocale() const
{
    std::lock_guard<std::mutex> hold(fLocaleLock);
    if (!fLocaleKnown) {
        fLocale.Set(Lookup("/Strings/Locale=EN"));
        fLocaleKnown = true;
    }
    return fLocale;
}

const char* QV_StringTable::CurrentLanguageName() const
{
    return LanguageNameOf(CurrentLocale().Buffer());
}

bool QV_StringTable::IsSafeLocaleCode(const char* code)
{
    if (!code || !*code)
        return false;
    int32_t length = 0;
    for (const char* c = code; *c; ++c, ++length) {
        bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        if (!letter && *c != '-')
            return false;
    }
    return length <= kMaxLocaleCodeLength;
}

QV_String QV_StringTable::SafeLocaleCode(const char* code)
{
    return QV_String(IsSafeLocaleCode(code) ? code : "EN");
}

QV_String QV_StringTable::FileNameForLocale(const char* code)
{
    QV_String name("Strings.");
    name.Append(SafeLocaleCode(code));
    name.Append(".txt");
    return name;
}

const char* QV_StringTable::LanguageNameOf(const char* code)
{
    if (!code)
        return "English";
    if (std::strcmp(code, "FR") == 0)
        return "French";
    if (std::strcmp(code, "DE") == 0)
        return "German";
    if (std::strcmp(code, "JA") == 0)
        return "Japanese";
    return "English";
}
