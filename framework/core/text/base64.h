// Base64 text of bytes (the standard alphabet with '=' padding) and back.
#pragma once

#include <string>

std::string EncodeBase64(const std::string& bytes);
// False, with bytes empty, for text that is not whole base64 (blanks and line ends are not
// allowed either).
bool DecodeBase64(const std::string& text, std::string& bytes);
