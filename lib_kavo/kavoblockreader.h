// The words of a keyword block, "[ keyword values ... keyword values ... ]", as the channel,
// skeleton and mesh blocks are written, or "{ ... }" as the layer blocks are. Each block reader
// keeps its own keywords, its own failure sites and its own rule for words it does not know.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

class QV_IoStream;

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
