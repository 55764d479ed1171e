// Damaged copies of a valid input for the fuzz-style reader tests: every truncation, token
// replacements and seeded random byte edits. Fixed seeds make every run see the same inputs.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test {

struct Corruption {
    std::string what;
    std::string bytes;
};

// Every proper prefix of valid, the empty one included.
inline std::vector<Corruption> Truncations(const std::string& valid)
{
    std::vector<Corruption> cuts;
    for (size_t length = 0; length < valid.size(); ++length)
        cuts.push_back({ "cut at " + std::to_string(length), valid.substr(0, length) });
    return cuts;
}

// Each occurrence of each token replaced, one at a time, by each replacement.
inline std::vector<Corruption> TokenReplacements(const std::string& valid, const std::vector<std::string>& tokens,
                                                 const std::vector<std::string>& replacements)
{
    std::vector<Corruption> replaced;
    for (const std::string& token : tokens) {
        for (size_t at = valid.find(token); at != std::string::npos; at = valid.find(token, at + 1)) {
            for (const std::string& replacement : replacements) {
                std::string bytes = valid;
                bytes.replace(at, token.size(), replacement);
                replaced.push_back({ "token " + token + " at " + std::to_string(at) + " replaced", bytes });
            }
        }
    }
    return replaced;
}

// count copies of valid with one to four random edits each: bytes overwritten, inserted or
// deleted, runs repeated, long runs inserted and 32-bit fields set to extreme values. The
// inserted bytes favour the ones readers treat specially.
inline std::vector<Corruption> RandomEdits(const std::string& valid, uint32_t seed, int count)
{
    static const char kSpecial[] = { 0, '"', '\r', '\n', '\t', ' ', '=', '/', '\\', '-', '+', '.', 'e',
                                     '9', '\x80', '\xC3', '\xFF', '\x7F', '\x01' };
    static const uint32_t kFields[] = { 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000 };
    // The engine's own output, not a distribution, so every standard library draws the same.
    std::mt19937 random(seed);
    auto below = [&random](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
    std::vector<Corruption> edited;
    for (int i = 0; i < count; ++i) {
        std::string bytes = valid;
        int edits = 1 + static_cast<int>(below(4));
        for (int e = 0; e < edits; ++e) {
            size_t at = below(bytes.size() + 1);
            switch (below(7)) {
            case 0:
                if (at < bytes.size())
                    bytes[at] = static_cast<char>(random());
                break;
            case 1:
                if (at < bytes.size())
                    bytes[at] = kSpecial[below(sizeof kSpecial)];
                break;
            case 2:
                bytes.insert(at, 1, kSpecial[below(sizeof kSpecial)]);
                break;
            case 3:
                if (at < bytes.size())
                    bytes.erase(at, 1 + below(8));
                break;
            case 4:
                bytes.insert(at, bytes.substr(at, 1 + below(64)));
                break;
            case 5:
                bytes.insert(at, 200 + below(2000), kSpecial[below(sizeof kSpecial)]);
                break;
            default: {
                uint32_t field = kFields[below(sizeof kFields / sizeof kFields[0])];
                for (int b = 0; b < 4 && at + b < bytes.size(); ++b)
                    bytes[at + b] = static_cast<char>(field >> (8 * b));
                break;
            }
            }
        }
        edited.push_back({ "random edit " + std::to_string(i) + " of seed " + std::to_string(seed), bytes });
    }
    return edited;
}

// All of the above together.
inline std::vector<Corruption> Corruptions(const std::string& valid, const std::vector<std::string>& tokens,
                                           const std::vector<std::string>& replacements, uint32_t seed, int count)
{
    std::vector<Corruption> all = Truncations(valid);
    std::vector<Corruption> replaced = TokenReplacements(valid, tokens, replacements);
    std::vector<Corruption> edited = RandomEdits(valid, seed, count);
    all.insert(all.end(), replaced.begin(), replaced.end());
    all.insert(all.end(), edited.begin(), edited.end());
    return all;
}

} // namespace test
