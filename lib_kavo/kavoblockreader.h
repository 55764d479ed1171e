// The words of a keyword block, "[ keyword values ... keyword values ... ]", as the channel,
// skeleton and mesh blocks are written, or "{ ... }" as the layer blocks are. Each block reader
// keeps its own keywords, its own failure sites and its own rule for words it does not know.
#pragma once

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_path.h"
#include "lib_kavo/kavorecordio.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class KavoBlockReader {
public:
    enum class Comments {
        // A word beginning with '#' is a keyword like any other.
        kNone,
        // A word beginning with '#' starts a comment that runs to the end of its line.
        kToLineEnd
    };
    enum class Brackets {
        // "[" and "]": channel, skeleton and mesh blocks.
        kSquare,
        // "{" and "}": layer blocks.
        kBraces
    };
    enum class Next {
        kKeyword,
        // The closing bracket, or an empty word.
        kBlockEnd,
        // The stream held no further word.
        kNoWord
    };

    KavoBlockReader(QV_IoStream& stream, Comments comments, Brackets brackets = Brackets::kSquare);

    // Reads on to the next keyword, passing over opening brackets and comments.
    Next NextKeyword();
    const char* Keyword() const { return fWord.get(); }
    bool Is(const char* keyword) const { return std::strcmp(fWord.get(), keyword) == 0; }

private:
    QV_IoStream& fStream;
    Comments fComments;
    const char* fOpening;
    const char* fClosing;
    std::unique_ptr<char[]> fWord;
};

// The entry of a block's keyword table (entries with a `keyword` member) that names word, or null.
template <typename Entry, size_t N>
const Entry* FindKeywordEntry(const Entry (&table)[N], const char* word)
{
    for (const Entry& entry : table) {
        if (std::strcmp(entry.keyword, word) == 0)
            return &entry;
    }
    return nullptr;
}

// A keyword's value read by the type of the field it goes into, so the keyword tables of the
// blocks name fields rather than a reader per type.
inline bool ReadFieldValue(QV_IoStream& stream, bool& value) { return stream.ReadBool(value); }
inline bool ReadFieldValue(QV_IoStream& stream, int32_t& value) { return stream.ReadInt(value); }
inline bool ReadFieldValue(QV_IoStream& stream, float& value) { return stream.ReadFloat(value); }
inline bool ReadFieldValue(QV_IoStream& stream, QV_Path& value) { return stream.ReadPath(value); }

// What a block kind's own reader made of one keyword: not one of its own, read, or failed with
// its failure stored in the stream.
enum class OwnKeyword : int32_t { kNotMine, kRead, kFailed };

// The own reader's answer for a keyword table whose entries read into owner (`read(owner,
// stream)` and a failure `site`).
template <typename Entry, size_t N, typename Owner>
OwnKeyword ReadTableKeyword(const Entry (&table)[N], Owner& owner, QV_IoStream& stream, const char* word,
                            const char* sourceName)
{
    const Entry* entry = FindKeywordEntry(table, word);
    if (!entry)
        return OwnKeyword::kNotMine;
    if (entry->read(owner, stream))
        return OwnKeyword::kRead;
    KavoRecordIO::StoreReadError(stream, sourceName, entry->site);
    return OwnKeyword::kFailed;
}
