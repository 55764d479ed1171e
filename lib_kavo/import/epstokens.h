// The tokens of Illustrator and EPS files and the numbers in front of their operators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/forward.h"

// The longest token kept; the rest of a longer one is read and dropped.
constexpr size_t kPostScriptTokenLength = 255;

// The white space that ends tokens and separates numbers: space, tab, line ends, form feed,
// vertical tab and NUL.
bool PostScriptIsBlank(char c);

// The stream's bytes one at a time, read in blocks, with the position reached.
class PostScriptSource {
public:
    explicit PostScriptSource(QV_IoStream& stream);

    bool Next(char& c)
    {
        if (fAt == fEnd && !Fill())
            return false;
        c = fBlock[fAt++];
        return true;
    }
    // Bytes consumed from the stream's start.
    int64_t Position() const { return fConsumed - static_cast<int64_t>(fEnd - fAt); }

private:
    bool Fill();

    QV_IoStream& fStream;
    std::vector<char> fBlock;
    size_t fAt = 0;
    size_t fEnd = 0;
    int64_t fConsumed = 0;
    bool fDone = false;
};

// The next token, trimmed: characters up to the first white space that follows a letter outside
// parentheses; a "(" holds everything up to its ")", and a "%" outside them turns the rest of the
// token into a comment ending at the line. White space before the token is skipped and not
// counted; at most kPostScriptTokenLength characters are kept. False at the end of the stream
// when no character was left for a token.
bool ReadPostScriptToken(PostScriptSource& source, std::string& token);

// Reads up to count numbers from the start of the text, separated by white space or nothing, as
// far as they go; returns how many were read. A number that is not finite or lies beyond +-1e9
// is read but leaves its value as it was, like a missing one; no number is read past the text.
int32_t ScanPostScriptNumbers(const std::string& text, size_t from, float* values, int32_t count);
