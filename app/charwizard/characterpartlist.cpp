// Part-document lists, read lazily.
#include "app/charwizard/characterpartlist.h"

#include <cstring>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/system/platform_file.h"

struct CharacterPartList::Entry {
    QV_Path path;
    KavoDoc document;
    bool read = false;
    // Means something once read is true; before that it is false without the file having been
    // tried.
    bool failed = false;
};

CharacterPartList::CharacterPartList(const char* folder)
{
    DirectoryIterator listing(folder);
    while (const char* name = listing.Next()) {
        const QV_Path path = QV_Path::Joined(folder, name);
        if (path.GetMimeType() != "application/x-vnd.qv_kavodoc" || !Platform::IsReadableRegularFile(path.Buffer()))
            continue;
        auto entry = std::make_unique<Entry>();
        entry->path = path;
        entry->document.SetPath(path.Buffer());
        fEntries.push_back(std::move(entry));
    }
}

// Defined here because destroying the entries needs the full Entry, which the header only
// declares.
CharacterPartList::~CharacterPartList() = default;

QV_String CharacterPartList::Label(int32_t index) const
{
    if (index < 0 || index >= Count())
        return QV_String();
    return fEntries[static_cast<size_t>(index)]->path.BaseName();
}

KavoDoc* CharacterPartList::Load(int32_t index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    Entry& entry = *fEntries[static_cast<size_t>(index)];
    if (!entry.read) {
        // Set before the attempt, so a file that fails is not opened again: later calls return
        // null from failed alone.
        entry.read = true;
        QV_FileStream file;
        entry.failed = file.Open(entry.path.Buffer(), true) != 0 || !entry.document.ReadDocument(file);
    }
    return entry.failed ? nullptr : &entry.document;
}

KavoDoc* CharacterPartList::Find(const char* fileName)
{
    if (fEntries.empty())
        return nullptr;
    // Stays 0 when nothing matches or the name is null. The loop runs on after a match, so matches
    // at 1 and 3 give 3. If the chosen document cannot be read the result is null, and no other is
    // tried.
    int32_t found = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (fileName && fEntries[static_cast<size_t>(i)]->path.FileName() == fileName)
            found = i;
    }
    return Load(found);
}

KavoDoc* CharacterPartList::Random()
{
    if (fEntries.empty())
        return nullptr;
    // A list of one takes no random number, so the sequence that later draws see is not moved on.
    if (Count() == 1)
        return Load(0);
    return Load(QV_Rand() % Count());
}

int32_t CharacterPartList::IndexOf(const KavoDoc* document) const
{
    // Compares addresses, so a second document read from the same file is not found.
    for (int32_t i = 0; document && i < Count(); ++i) {
        if (&fEntries[static_cast<size_t>(i)]->document == document)
            return i;
    }
    return -1;
}
