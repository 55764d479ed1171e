// Shared by the hostile-input tests of the older layers: the corruptions of a block read at one
// version, and the checks every read of them must pass.
#pragma once

#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/legacy/layers/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// The corruptions of the text, each read at the version but for those that read it as another
// version on purpose.
inline std::vector<Corruption> LayerCorruptions(const std::string& text, int32_t version, uint32_t seed,
                                                size_t maxCuts = 4000, size_t maxWords = 220,
                                                int32_t randomEdits = 300)
{
    std::vector<Corruption> corruptions = Corruptions(text, seed, maxCuts, maxWords, randomEdits);
    for (Corruption& corruption : corruptions) {
        if (corruption.what.rfind("read as version", 0) != 0)
            corruption.version = version;
    }
    return corruptions;
}

// The current vector layer reads the block a converted layer wrote.
inline ::testing::AssertionResult CurrentVectorLayerReads(const std::string& block)
{
    MeshLayer current;
    QV_MemStream stream;
    FillStream(stream, block, 11);
    if (!current.Load(stream))
        return ::testing::AssertionFailure() << "the current reader refuses\n" << block << stream.ErrorText().Buffer();
    return ::testing::AssertionSuccess();
}

// Reads the text into a fresh Layer; a read stores no failure text, and what reads passes
// converts (`AssertionResult converts(Layer&)`).
template <typename Layer, typename Converts>
::testing::AssertionResult LayerReadsCleanly(QV_IoStream& stream, Converts converts)
{
    Layer layer;
    const bool read = layer.Load(stream);
    if (!stream.ErrorText().IsEmpty())
        return ::testing::AssertionFailure() << "failure text " << stream.ErrorText().Buffer();
    return read ? converts(layer) : ::testing::AssertionSuccess();
}

// Every corruption read from memory passes reads (`AssertionResult reads(QV_IoStream&)`).
template <typename Reads>
void ExpectCorruptionsReadFromMemory(const std::vector<Corruption>& corruptions, Reads reads)
{
    for (const Corruption& corruption : corruptions) {
        QV_MemStream stream;
        FillStream(stream, corruption.text, corruption.version);
        ASSERT_TRUE(reads(stream)) << corruption.what << " (version " << corruption.version << "):\n"
                                   << Printable(corruption.text);
    }
}

} // namespace test
