// Shared by the hostile-record tests: corrupted forms of a written record, and the checks every
// reader must pass on them.
#pragma once

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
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

// What a failed read must leave: a block reader always stores its failure, a record reader that
// has no message of its own may leave none; a stored text is one of the two failure texts, or
// begins with one of the reader's own texts.
inline ::testing::AssertionResult FailureTextIsSound(const std::string& error, bool reportsFailures,
                                                     const std::vector<std::string>& ownTexts = {})
{
    if (error.empty()) {
        if (reportsFailures)
            return ::testing::AssertionFailure() << "no error text";
        return ::testing::AssertionSuccess();
    }
    if (error.rfind("Read error at line ", 0) == 0 || error.rfind("Unknown keyword: ", 0) == 0)
        return ::testing::AssertionSuccess();
    for (const std::string& own : ownTexts) {
        if (error.rfind(own, 0) == 0)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "error text \"" << error << "\"";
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

// How one reader is driven: make a fresh object, read a record into it, and use what a
// successful read left (write it back, evaluate it) the way the program would next.
template <typename Object>
struct HostileReader {
    std::function<std::unique_ptr<Object>()> make;
    std::function<bool(Object&, QV_IoStream&)> read;
    std::function<void(Object&)> use;
    bool reportsFailures;
    // Failure texts of the reader's own besides the two of every block reader (their starts).
    std::vector<std::string> ownTexts = {};
};

// Reads the text into a fresh object. A failed read must leave a sound failure text, and the
// same object must then read the intact record; every object is destroyed at the end.
template <typename Object>
::testing::AssertionResult ReadsCleanly(const HostileReader<Object>& reader, const std::string& original,
                                        const Corruption& corruption)
{
    std::unique_ptr<Object> object = reader.make();
    QV_MemStream stream;
    FillStream(stream, corruption.text, corruption.version);
    if (reader.read(*object, stream)) {
        reader.use(*object);
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult sound =
        FailureTextIsSound(stream.ErrorText().Buffer(), reader.reportsFailures, reader.ownTexts);
    if (!sound)
        return sound;
    QV_MemStream again;
    FillStream(again, original);
    if (!reader.read(*object, again))
        return ::testing::AssertionFailure() << "the intact record no longer reads: " << again.ErrorText().Buffer();
    reader.use(*object);
    return ::testing::AssertionSuccess();
}

// Every corruption of the original (by default all of Corruptions' forms); stops at the first
// that misbehaves.
template <typename Object>
void ExpectEveryCorruptionReadsCleanly(const HostileReader<Object>& reader, const std::string& original,
                                       const std::vector<Corruption>& corruptions)
{
    {
        QV_MemStream stream;
        FillStream(stream, original);
        std::unique_ptr<Object> object = reader.make();
        ASSERT_TRUE(reader.read(*object, stream)) << "the fixture itself fails: " << stream.ErrorText().Buffer();
    }
    ASSERT_GT(corruptions.size(), 0u);
    for (const Corruption& corruption : corruptions) {
        ASSERT_TRUE(ReadsCleanly(reader, original, corruption))
            << corruption.what << " (version " << corruption.version << "):\n" << Printable(corruption.text);
    }
}

// Every corruption written to the file and read back through a file stream: read (a callable
// taking the stream) makes a fresh object, reads it and uses it when the read succeeds.
template <typename Read>
void ExpectEveryCorruptionReadsCleanlyFromAFile(const std::string& path, const std::vector<Corruption>& corruptions,
                                                bool reportsFailures, Read read,
                                                const std::vector<std::string>& ownTexts = {})
{
    for (const Corruption& corruption : corruptions) {
        WriteFile(path, corruption.text);
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), true), 0);
        stream.SetVersion(corruption.version);
        if (read(stream))
            continue;
        ASSERT_TRUE(FailureTextIsSound(stream.ErrorText().Buffer(), reportsFailures, ownTexts))
            << corruption.what << ":\n" << Printable(corruption.text);
    }
}

// The text a file stream writes for the writer (a callable taking the stream).
template <typename Writer>
std::string WrittenToFile(const std::string& path, Writer write, int32_t version = 32)
{
    {
        QV_FileStream stream;
        EXPECT_EQ(stream.Open(path.c_str(), false), 0);
        stream.SetVersion(version);
        write(stream);
    }
    return ReadFile(path);
}

} // namespace test
