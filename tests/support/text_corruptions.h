// Corrupted forms of a text for the hostile-input tests of every reader: cuts, hostile words,
// doubled and dropped words and seeded random edits. Uses the C++ library only, so the tests of
// any library may take it in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct Corruption {
    std::string what;
    std::string text;
    int32_t version;
};

// Words that break a reader that trusts its input: numbers at and past the 32-bit and float
// limits, texts that spell NaN and infinity, empty words (a quote pair, a zero byte) and brackets.
inline const std::vector<std::string>& HostileWords()
{
    static const std::vector<std::string> words = {
        "0", "-1", "1", "2147483647", "-2147483648", "99999999999999999999", "-99999999999999999999",
        "340282346638528859811704183484516925440", "-340282346638528859811704183484516925440", "1e39",
        "0.00000000000000000000000000000000000000000000001", "nan", "-nan", "inf", "-inf", "\"\"",
        std::string(1, '\0'), "[", "]", "[ ]", "-", ".",
    };
    return words;
}

// The start and length of every word of the text (a run without white space).
inline std::vector<std::pair<size_t, size_t>> WordSpans(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> spans;
    const char* blanks = " \t\r\n\v\f";
    for (size_t start = text.find_first_not_of(blanks); start != std::string::npos;) {
        size_t end = text.find_first_of(blanks, start);
        if (end == std::string::npos)
            end = text.size();
        spans.emplace_back(start, end - start);
        start = text.find_first_not_of(blanks, end);
    }
    return spans;
}

// n indices spread evenly over 0 to count-1; all of them when count is at most n.
inline std::vector<size_t> Spread(size_t count, size_t n)
{
    std::vector<size_t> picked;
    for (size_t i = 0; i < std::min(count, n); ++i)
        picked.push_back(count <= n ? i : i * count / n);
    return picked;
}

// Corruptions of one written record: cuts at every byte (spread over at most maxCuts), each word
// (spread over at most maxWords) replaced by every hostile word, doubled and dropped, the record
// read as every older version, and randomEdits seeded random edits of one to four bytes or words.
inline std::vector<Corruption> Corruptions(const std::string& original, uint32_t seed, size_t maxCuts = 4000,
                                           size_t maxWords = 220, int32_t randomEdits = 300)
{
    constexpr int32_t kVersion = 32;
    std::vector<Corruption> out;
    // A cut further into a run of white space leaves the same words as one after its first byte.
    auto isBlank = [&original](size_t i) { return std::strchr(" \t\r\n\v\f", original[i]) != nullptr; };
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < original.size(); ++cut) {
        if (cut < 2 || !isBlank(cut - 1) || !isBlank(cut - 2))
            cuts.push_back(cut);
    }
    for (size_t index : Spread(cuts.size(), maxCuts))
        out.push_back({"cut at byte " + std::to_string(cuts[index]), original.substr(0, cuts[index]), kVersion});
    const std::vector<std::pair<size_t, size_t>> spans = WordSpans(original);
    for (size_t index : Spread(spans.size(), maxWords)) {
        const size_t start = spans[index].first;
        const size_t length = spans[index].second;
        const std::string word = original.substr(start, length);
        auto replaced = [&](const std::string& by) {
            return original.substr(0, start) + by + original.substr(start + length);
        };
        const std::string where = "word " + std::to_string(index) + " (" + word + ")";
        for (const std::string& hostile : HostileWords())
            out.push_back({where + " replaced", replaced(hostile), kVersion});
        out.push_back({where + " doubled", replaced(word + " " + word), kVersion});
        out.push_back({where + " dropped", replaced(""), kVersion});
    }
    for (int32_t version = 1; version < kVersion; ++version)
        out.push_back({"read as version " + std::to_string(version), original, version});
    std::mt19937 random(seed);
    const char telling[] = {'[', ']', '"', ' ', '\n', '\r', '-', '.', '9', '0', '#', 'e', '\0'};
    for (int32_t i = 0; i < randomEdits && !original.empty(); ++i) {
        std::string text = original;
        const uint32_t edits = 1 + random() % 4;
        for (uint32_t e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 6) {
            case 0:
                text[at] = static_cast<char>(random());
                break;
            case 1:
                text[at] = telling[random() % sizeof telling];
                break;
            case 2:
                text.insert(at, 1, telling[random() % sizeof telling]);
                break;
            case 3:
                text.erase(at, 1 + random() % 8);
                break;
            default: {
                // A small number in place of a word keeps the record's shape but not its sense:
                // indices naming other elements, counts one off.
                const std::vector<std::pair<size_t, size_t>> spans = WordSpans(text);
                if (spans.empty())
                    break;
                const auto [start, length] = spans[random() % spans.size()];
                text.replace(start, length, std::to_string(static_cast<int32_t>(random() % 12) - 2));
                break;
            }
            }
        }
        out.push_back({"random edit " + std::to_string(i), text, kVersion});
    }
    return out;
}

// A shortened, printable copy of a corrupted text for failure messages.
inline std::string Printable(const std::string& text)
{
    std::string shown;
    for (char c : text.substr(0, 600)) {
        if (c == '\0')
            shown += "\\0";
        else if (c == '\t')
            shown += "  ";
        else
            shown += c;
    }
    return text.size() > 600 ? shown + "..." : shown;
}

} // namespace test
