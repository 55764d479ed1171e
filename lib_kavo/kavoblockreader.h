// The words of a keyword block, "[ keyword values ... keyword values ... ]", as the channel,
// skeleton and mesh blocks are written, "{ ... }" as the layer blocks are, or keywords up to an
// end word as the older layer blocks are. Each block reader keeps its own keywords, its own
// failure sites and its own rule for words it does not know.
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
        // The closing bracket or end word, or an empty word in a bracketed block.
        kBlockEnd,
        // The stream held no further word.
        kNoWord
    };

    KavoBlockReader(QV_IoStream& stream, Comments comments, Brackets brackets = Brackets::kSquare);
    // A block without an opening word that ends at endWord (a literal); an empty word in it is a
    // keyword like any other.
    KavoBlockReader(QV_IoStream& stream, Comments comments, const char* endWord);

    // Reads on to the next keyword, passing over opening brackets and comments.
    Next NextKeyword();
    const char* Keyword() const { return fWord.get(); }
    bool Is(const char* keyword) const { return std::strcmp(fWord.get(), keyword) == 0; }

private:
    QV_IoStream& fStream;
    Comments fComments;
    // Null for a block that ends at a word.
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

// How a block read by ReadKeywordBlock ended.
enum class BlockEnd : int32_t { kClosed, kNoWord, kFailed };

// The loop of a block reader: each keyword goes to own (`OwnKeyword own(words)`), and one that
// own does not know to base (`bool base(words)`, false to fail the block).
template <typename Own, typename Base>
BlockEnd ReadKeywordBlock(KavoBlockReader& words, Own&& own, Base&& base)
{
    for (;;) {
        switch (words.NextKeyword()) {
        case KavoBlockReader::Next::kNoWord:
            return BlockEnd::kNoWord;
        case KavoBlockReader::Next::kBlockEnd:
            return BlockEnd::kClosed;
        case KavoBlockReader::Next::kKeyword:
            break;
        }
        const OwnKeyword read = own(words);
        if (read == OwnKeyword::kFailed || (read == OwnKeyword::kNotMine && !base(words)))
            return BlockEnd::kFailed;
    }
}
