// Hostile SVG texts shared by the reader's tests and its benchmark.
#pragma once

#include <string>

namespace test {

// Ten levels of ten references each: expat's amplification limit stops it.
inline std::string SvgBillionLaughs()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level <= 10; ++level) {
        text += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += "&lol" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<svg><rect fill=\"&lol10;\"/></svg>\n";
}

// Entities each naming the one before, the last used in a style.
inline std::string SvgEntityChain(int length)
{
    std::string text = "<!DOCTYPE svg [<!ENTITY e0 \"fill:red;\">";
    for (int i = 1; i < length; ++i)
        text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
    return text + "]><svg><rect style=\"&e" + std::to_string(length - 1) + ";\"/></svg>";
}

// depth copies of the opening tag around inner, each closed by </g>.
inline std::string SvgNested(int depth, const std::string& open, const std::string& inner)
{
    std::string text = "<svg>";
    text.reserve(static_cast<size_t>(depth) * (open.size() + 4) + inner.size() + 16);
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</g>";
    return text + "</svg>";
}

// A group whose attribute repeats unit to at least that many bytes, around one rect.
inline std::string SvgHugeAttribute(const std::string& name, const std::string& unit, size_t bytes)
{
    std::string value;
    value.reserve(bytes + unit.size());
    while (value.size() < bytes)
        value += unit;
    return "<svg><g " + name + "=\"" + value + "\"><rect width=\"1\" height=\"1\"/></g></svg>";
}

} // namespace test
