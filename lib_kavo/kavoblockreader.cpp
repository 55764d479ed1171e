// KavoBlockReader: the keyword loop every block reader shares.
#include "lib_kavo/kavoblockreader.h"

#include "framework/core/streams/qv_iostream.h"

// Hands a block reader one keyword at a time: the constructors fix the delimiters and start with
// an empty word, and each NextKeyword call overwrites the same buffer, so text from Keyword() must
// be used or copied before the next call.
KavoBlockReader::KavoBlockReader(QV_IoStream& stream, Comments comments, Brackets brackets)
    : fStream(stream)
    , fComments(comments)
    , fOpening(brackets == Brackets::kBraces ? "{" : "[")
    , fClosing(brackets == Brackets::kBraces ? "}" : "]")
    , fWord(new char[QV_IoStream::kWorkBufferSize])
{
    fWord[0] = 0;
}

KavoBlockReader::KavoBlockReader(QV_IoStream& stream, Comments comments, const char* endWord)
    : fStream(stream)
    , fComments(comments)
    , fOpening(nullptr)
    , fClosing(endWord)
    , fWord(new char[QV_IoStream::kWorkBufferSize])
{
    fWord[0] = 0;
}

KavoBlockReader::Next KavoBlockReader::NextKeyword()
{
    for (;;) {
        if (!fStream.ReadWord(QV_IoStream::kWorkBufferSize, fWord.get()))
            return Next::kNoWord;
        // Opening brackets are skipped wherever they stand and are not counted, so the first
        // closing one ends the block.
        if (fOpening && Is(fOpening))
            continue;
        if ((fOpening && fWord[0] == 0) || Is(fClosing))
            return Next::kBlockEnd;
        if (fComments == Comments::kToLineEnd && fWord[0] == '#') {
            fStream.SkipLine();
            continue;
        }
        return Next::kKeyword;
    }
}
