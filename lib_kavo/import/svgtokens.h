// SVG numbers and the tokens of path data and point lists.
#pragma once

#include <string>
#include <string_view>

// The characters a number is made of.
bool SvgIsNumberChar(char c);
bool SvgIsBlank(char c);
// The text without the blanks at either end.
std::string_view SvgTrimBlanks(std::string_view text);

// The decimal number (optional sign, fraction, exponent) at the start of [text, end) after
// leading blanks, read as far as it goes; *after (when given) is where reading stopped, text
// itself when nothing was read. A number beyond +-1e9 or not finite reads as 0, as a malformed
// one does, so nothing from a file can put an infinite point into a mesh.
float SvgReadNumber(const char* text, const char* end, const char** after = nullptr);
float SvgReadNumber(const std::string& text);

// The next token of [text, end): blanks and commas are skipped; a character that cannot be part
// of a number is a one-letter command; otherwise a number, in which a sign ends the token unless
// it follows an exponent letter. At most kSvgTokenLength characters are kept, the rest of the
// token is skipped. Returns the position after the token; token is empty at the end.
constexpr size_t kSvgTokenLength = 63;
const char* SvgNextToken(const char* text, const char* end, std::string& token);

// Whether a token is a command letter rather than a number.
bool SvgIsCommandToken(const std::string& token);
