// Localize: until a string table is loaded every literal answers its default text.
#include "framework/core/localize.h"

#include <cstring>

const char* Localize(const char* literal)
{
    if (!literal)
        return "";
    const char* equals = std::strchr(literal, '=');
    return equals ? equals + 1 : literal;
}
