// Shared by the hostile-record tests: corrupted forms of a written record, and the checks every
// reader must pass on them.
#pragma once

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/text_corruptions.h"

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
