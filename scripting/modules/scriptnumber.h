// Script numbers given to the integer fields and arguments of the script modules.
#pragma once

#include <cmath>
#include <cstdint>

// Truncated toward zero. A script may pass any number, so values beyond the 32-bit range stop at
// its ends and NaN gives 0 instead of an undefined conversion.
inline int32_t ScriptNumberToInt(double number)
{
    if (std::isnan(number))
        return 0;
    if (number <= -2147483648.0)
        return INT32_MIN;
    if (number >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(number);
}

// An integer argument or field in a package: the generated code casts the script number to it
// and hands it on as an int32_t.
class ScriptInt {
public:
    explicit ScriptInt(double number) : fValue(ScriptNumberToInt(number)) {}
    operator int32_t() const { return fValue; }

private:
    int32_t fValue;
};

// A byte field (the channels of rgb_color): the number as a ScriptInt of which the low 8 bits
// are kept, so 300 becomes 44 and -1 becomes 255.
class ScriptByte {
public:
    explicit ScriptByte(double number)
        : fValue(static_cast<uint8_t>(static_cast<uint32_t>(ScriptNumberToInt(number)) & 0xFFu))
    {
    }
    operator uint8_t() const { return fValue; }

private:
    uint8_t fValue;
};
